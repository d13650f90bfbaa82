/*
 * Defines the single shared redirect object, whose wrapped-object holder starts empty.
 */
#include "net/url_redirect.h"

rg_Velmar_MingLingJi::rg_VelmarWangZhiChongDingXiangLei GlobalRedirector;
