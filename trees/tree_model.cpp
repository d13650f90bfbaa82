#include "trees/tree_model.h"

#include "widgets/thread_pool.h"

struct TreeBoxModel::IndexJobs {
    rg_VelmarXianChengChiLei pool;
};

TreeBoxModel::TreeBoxModel() : jobs_(std::make_unique<IndexJobs>()) {}
TreeBoxModel::~TreeBoxModel() {
    StopIndexJobs();
}
void TreeBoxModel::StopIndexJobs() {}
void TreeBoxModel::CopyModelFrom(const TreeBoxModel&) {}
const QByteArray& TreeBoxModel::RecordMarker() const {
    static const QByteArray marker("\x01\x02\x03\x04", 4);
    return marker;
}
int TreeBoxModel::SetCompactRecords(int) {
    return 0;
}
void TreeBoxModel::AddNode(const QString&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t, int32_t) {}
void TreeBoxModel::AppendRecord(QByteArray&, const QString&, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t, int32_t, int32_t) const {}
int TreeBoxModel::InsertRecords(int32_t, int32_t, const QByteArray&, int32_t, NodeLocator&) {
    return 0;
}
int TreeBoxModel::InsertNode(int32_t, const QString&, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, NodeLocator&, int32_t) {
    return -1;
}
void TreeBoxModel::ClearNodes() {}
int TreeBoxModel::LocateNode(int32_t, NodeLocator&, int32_t) {
    return 0;
}
void TreeBoxModel::GetNodeLocator(int32_t, NodeLocator&) const {}
int TreeBoxModel::CountNodesInRange(const NodeLocator&) {
    return 0;
}
int TreeBoxModel::GetSubtreeRange(int32_t, NodeLocator&, NodeLocator&, int32_t) {
    return -1;
}
int TreeBoxModel::CollectChildren(int32_t, QList<int>*, QList<int>*, int32_t) const {
    return 0;
}
int TreeBoxModel::CollectCheckedNodes(QList<int>&, QStringList*, QList<int>*, QList<int>*) const {
    return 0;
}
int TreeBoxModel::FindFavouritesGroup() const {
    return -1;
}
int TreeBoxModel::HasChildren(int32_t, NodeLocator&) {
    return 0;
}
int TreeBoxModel::GetParentNode(int32_t, NodeLocator&, NodeLocator*, int32_t, int32_t*) {
    return -1;
}
int TreeBoxModel::FindParentMarker(int32_t, NodeLocator&) {
    return -1;
}
int TreeBoxModel::GetTopAncestor(int32_t, NodeLocator&) {
    return -1;
}
int TreeBoxModel::GetPreviousSibling(int32_t, NodeLocator&, NodeLocator*, int32_t, int32_t*) {
    return -1;
}
int TreeBoxModel::GetNextSibling(int32_t, NodeLocator&, NodeLocator*, int32_t, int32_t*) {
    return -1;
}
QString TreeBoxModel::GetNodeText(int32_t, NodeLocator&) {
    return {};
}
int32_t TreeBoxModel::GetNodeLevel(int32_t, NodeLocator&) {
    return -1;
}
int32_t TreeBoxModel::GetNodeType(int32_t, NodeLocator&) {
    return -1;
}
int32_t TreeBoxModel::GetNodeValue(int32_t, NodeLocator&) {
    return 0;
}
int32_t TreeBoxModel::GetNodeState(int32_t, NodeLocator&) {
    return 255;
}
int32_t TreeBoxModel::GetNodeTextColour(int32_t, NodeLocator&) {
    return -1;
}
int32_t TreeBoxModel::GetNodeCheck(int32_t, NodeLocator&) {
    return 255;
}
int32_t TreeBoxModel::GetNodeSelectedIcon(int32_t, NodeLocator&) {
    return -1;
}
int32_t TreeBoxModel::GetNodeBackColour(int32_t, NodeLocator&) {
    return -1;
}
QString TreeBoxModel::GetCaptionAt(int32_t) const {
    return {};
}
int TreeBoxModel::SetNode(int32_t, const std::optional<QString>&, int32_t, int32_t, int32_t,
                          int32_t, int32_t, int32_t, int32_t, NodeLocator&, int32_t) {
    return 0;
}
int TreeBoxModel::SetExpanded(int32_t, int32_t, int32_t, NodeLocator&) {
    return 0;
}
int TreeBoxModel::SetCheckState(int32_t, int32_t, int32_t, NodeLocator&, int32_t) {
    return 0;
}
int TreeBoxModel::RefreshIndexes() {
    return 1;
}
int TreeBoxModel::OnPoolTask(int, int, int, const QString&, const QString&, const QString&) {
    return 0;
}
int TreeBoxModel::IsIndex1Current() {
    return 0;
}
int TreeBoxModel::IsIndex2Current() {
    return 0;
}
int TreeBoxModel::IsIndex3Current() {
    return 0;
}
int TreeBoxModel::IsIndex4Current() {
    return 0;
}
int32_t TreeBoxModel::ReadIndex1Entry(int32_t) {
    return -1;
}
int32_t TreeBoxModel::FindInIndex1(int32_t, int32_t, int32_t) {
    return nodeCount_;
}
int32_t TreeBoxModel::ReadIndex2Entry(int32_t) {
    return 0;
}
int32_t TreeBoxModel::ReadIndex3Entry(int32_t) {
    return -1;
}
int32_t TreeBoxModel::ReadIndex4Previous(int32_t) {
    return -1;
}
int32_t TreeBoxModel::ReadIndex4Next(int32_t) {
    return 0;
}
int64_t TreeBoxModel::IndexBuiltFor(int which) const {
    return builtFor_[which - 1];
}
void TreeBoxModel::MarkIndexStale(int) {}
rg_VelmarXianChengChiLei& TreeBoxModel::IndexPool() {
    return jobs_->pool;
}
bool TreeBoxModel::IndexJobsIdle() const {
    return true;
}
std::shared_ptr<const TreeOffsetIndex> TreeBoxModel::PublishedIndex(int) {
    return nullptr;
}
void TreeBoxModel::BuildIndexesNow() {}
std::shared_ptr<TreeOffsetIndex> TreeBoxModel::BuildIndex(int, const QByteArray&, int32_t, int32_t,
                                                          uint64_t) {
    return nullptr;
}
int TreeBoxModel::CountVisibleRows(int32_t, NodeLocator&, QByteArray*) {
    return 0;
}
int TreeBoxModel::FindRowEntry(int32_t) const {
    return -1;
}
int TreeBoxModel::RowOfNode(int32_t) const {
    return 1;
}
int TreeBoxModel::NodeAtRow(int32_t) const {
    return -1;
}
int TreeBoxModel::GetSelectedNode() {
    return -1;
}
int TreeBoxModel::SelectNode(int32_t) {
    return 0;
}
void TreeBoxModel::ScrollIntoView(int32_t, NodeLocator&) {}
bool TreeBoxModel::IsRowTableCurrent() const {
    return false;
}
void TreeBoxModel::MarkRowTableStale() {}
int TreeBoxModel::EnsureRowTable() {
    return 0;
}
void TreeBoxModel::PatchVisibleRows(int32_t, int32_t) {}
void TreeBoxModel::LayoutAndPaint(int32_t) {}
int TreeBoxModel::RaiseNodeEvent(int32_t, int32_t, int32_t) {
    return 0;
}
void TreeBoxModel::RaiseNodeAdded(const QString&, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t, int32_t) {}
int TreeBoxModel::FullyVisibleRowCount() const {
    return 0;
}
bool TreeBoxModel::PageShowsNode(int32_t, int32_t) const {
    return false;
}
bool TreeBoxModel::HorizontalBarVisible() const {
    return false;
}
int TreeBoxModel::VerticalBarPosition() const {
    return 0;
}
int TreeBoxModel::VerticalBarMaximum() const {
    return 0;
}
void TreeBoxModel::SetVerticalBarPosition(int32_t) {}
QString CleanCaption(const QString& caption) {
    return caption;
}
