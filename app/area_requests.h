#pragma once
// Addresses of the service's ajax requests for a collection run, and the one way the run
// fetches them.
#include <QString>

class rg_VelmarWangYeFangWenLei;

// The area a run collects; fixes the requests and the output file names.
enum CollectionAreaKind : int { kCommentArea = 0, kRepostArea = 1, kLikeArea = 2 };

// "评论区", "转发区" or "点赞区" (any other value: the like area's name).
QString CollectionAreaName(int area);

// origin + "/ajax/statuses/show?id=" + the post code as one percent-encoded query value.
QString BuildShowUrl(const QString& origin, const QString& postCode);

// The address of one page of an area. Each value goes in as one query value,
// percent-encoded but for letters, digits and "-._~". The comment area pages by the max_id
// cursor (sent from page 2 on), the repost and like areas by page number. Any area other
// than 0 and 1 is the like area.
QString BuildAreaPageUrl(const QString& origin, int area, int page, const QString& postId,
                         const QString& userId, const QString& maxId);

// A GET of the address with the cookie text and the post address as referer; the reply
// decoded as UTF-8, or the empty text on any failure.
QString FetchServiceReply(rg_VelmarWangYeFangWenLei& web, const QString& url, const QString& cookie,
                          const QString& referer);
