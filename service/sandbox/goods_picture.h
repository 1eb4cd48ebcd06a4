// The goods pictures of the marketplace sandbox: small real PNG files drawn from each goods'
// number and colour, so that every picture address of a search answer can be fetched and shown.
#pragma once

#include <string>

#include "service/sandbox/catalogue.h"

namespace qinghe::service {

inline constexpr int kGoodsPictureSize = 96;

// The PNG bytes of the goods' picture; the same goods always gives the same bytes.
std::string GoodsPicturePng(const Goods& goods);

}  // namespace qinghe::service
