// Signing of PaiPai CPS search requests: the base string of the request and its HMAC-SHA1
// signature, made fit for a URL. The signature functions are computed natively, with exactly the
// texts the original signature script gives.
#pragma once

#include <string>
#include <string_view>

namespace qinghe {

// The member code: the first 12 bytes of the member number's GBK text (never half a character).
std::string MemberCode(std::string_view memberIdGbk);

// The texts of the signature functions, by kind: 1 hex HMAC-SHA1 (lower case), 2 unpadded Base64
// HMAC-SHA1, 3 the raw 20 digest bytes, 4 padded Base64 HMAC-SHA1 ("back_s"). The first text is
// the function's first argument: the key for kinds 1 to 3, the base string for kind 4. Any other
// kind gives "Error".
std::string CallSignatureScript(int kind, const std::string& first, const std::string& second);

// The signature base string of a search request: method, encoded path and the parameters in key
// order, with outInfo joined by a plain "=" and adPosition repeated at the end, as PaiPai checks
// it. `keyword` is already percent-encoded, the member code (GBK) is encoded here; `randomValue`
// and `timeStamp` are decimal texts.
std::string BuildSearchBaseString(std::string_view memberCode, std::string_view keyword,
                                  std::string_view randomValue, std::string_view timeStamp);

// The value that follows "sign=": back_s of the base string under the application key and "&",
// with "=", "/", "*" and "+" written as %3D, %2F, %2A and %20.
std::string SignSearchRequest(const std::string& baseString);

}  // namespace qinghe
