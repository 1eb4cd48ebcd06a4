# What the program says about itself: its name, maker and version. The version is the project's
# (project(... VERSION) in the top CMakeLists.txt), the one number the client's version resource,
# the Windows installer and the service's Debian package all carry.

set(QINGHE_PRODUCT_NAME "青禾")
set(QINGHE_COMPANY "青禾软件" CACHE STRING "Publisher shown in the version resource and installer")
set(QINGHE_COPYRIGHT_YEAR 2026)
set(QINGHE_COPYRIGHT "© ${QINGHE_COPYRIGHT_YEAR} ${QINGHE_COMPANY}")
set(QINGHE_DESCRIPTION "青禾返利购物客户端")
set(QINGHE_VERSION ${PROJECT_VERSION})

configure_file(${CMAKE_CURRENT_LIST_DIR}/product_info.h.in
               ${PROJECT_BINARY_DIR}/generated/app/product_info.h @ONLY)
