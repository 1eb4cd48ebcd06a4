# The vendor's values: hosts, marketplace account ids, QQ numbers, multipliers and secrets.
# Defaults point at the vendor service on loopback (service/); a vendor's build sets the cache
# variables. The secrets end up in the generated header only, never in a log.

set(QINGHE_SERVICE_PORT 17080 CACHE STRING "Loopback port of the vendor service")
set(_local "http://127.0.0.1:${QINGHE_SERVICE_PORT}")

set(QINGHE_ACCOUNT_HOST "${_local}" CACHE STRING "Scheme and host of the rebate account service")
set(QINGHE_PAIPAI_HOST "${_local}" CACHE STRING "Scheme and host of PaiPai's CPS interface")
set(QINGHE_DANGDANG_HOST "${_local}" CACHE STRING "Scheme and host of Dangdang's transfer page")
set(QINGHE_DANGDANG_SEARCH_HOST "127.0.0.1:${QINGHE_SERVICE_PORT}" CACHE STRING
    "Host (no scheme) of Dangdang's search page, as it stands inside the transfer address")
set(QINGHE_NAVIGATION_HOST "${_local}" CACHE STRING "Scheme and host of the navigation page")
set(QINGHE_FORUM_HOST "${_local}" CACHE STRING "Scheme and host of the vendor's forum and home")
set(QINGHE_FORUM_FORM_TOKEN "9f3c1a7e" CACHE STRING "The forum's form token (formhash)")
set(QINGHE_SERVICE_QQ "800012345" CACHE STRING "First customer-service QQ number")
set(QINGHE_SERVICE_QQ2 "800067890" CACHE STRING "Second customer-service QQ number")
set(QINGHE_PAIPAI_APP_ID "700012345" CACHE STRING "PaiPai application id (appOAuthID)")
set(QINGHE_PAIPAI_USER_ID "2000123456" CACHE STRING "PaiPai user id (userId)")
set(QINGHE_PAIPAI_UIN "800012345" CACHE STRING "Vendor QQ number sent as uin")
set(QINGHE_DANGDANG_AFFILIATE_ID "308888" CACHE STRING "Dangdang affiliate id (after from=P-)")
set(QINGHE_SIGN_MULTIPLIER_ACCOUNT "7.3" CACHE STRING "sign multiplier: snapshot and withdrawal")
set(QINGHE_SIGN_MULTIPLIER_QUEUE "5.9" CACHE STRING "sign multiplier: queue join")
set(QINGHE_PAIPAI_ACCESS_TOKEN "0f1e2d3c4b5a69788796a5b4c3d2e1f0" CACHE STRING
    "PaiPai access token (secret)")
set(QINGHE_PAIPAI_APP_KEY "Kp2RmWx8NcZ4bHqL" CACHE STRING "PaiPai application key (secret)")
set(QINGHE_DATABASE_PASSWORD "Tq7#mLx2vB9e" CACHE STRING "Password of the local database (secret)")
mark_as_advanced(QINGHE_PAIPAI_ACCESS_TOKEN QINGHE_PAIPAI_APP_KEY QINGHE_DATABASE_PASSWORD)

configure_file(${CMAKE_CURRENT_LIST_DIR}/vendor_defaults.h.in
               ${PROJECT_BINARY_DIR}/generated/util/vendor_defaults.h @ONLY)
