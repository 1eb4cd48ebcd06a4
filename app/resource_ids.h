// Resource numbers of qinghe.exe; the skin engine loads the program icon by its number. The
// pictures are RCDATA blocks drawn at build time by assets/make_artwork.sh and read with
// ResourceData (util/win/resource_data.h).
#pragma once

#define IDI_PROGRAM_ICON 129  // also the tray icon (16 × 16 and 32 × 32 inside)

#define IDR_LOGIN_PICTURE 201  // login.jpg, 540 × 490, the default registration background
#define IDR_MAIN_PICTURE 202   // main.jpg, 780 × 560, the default main window background
#define IDR_LOGO 203           // PNG 200 × 80, the program's name on the main window

// The navigation bar's six items, PNG 50 × 50, in the bar's order.
#define IDR_NAV_GOODS 211        // 宝贝列表
#define IDR_NAV_REBATES 212      // 返利中心
#define IDR_NAV_QUEUE 213        // 排队翻钱
#define IDR_NAV_WITHDRAWALS 214  // 提现列表
#define IDR_NAV_TAOBAO 215       // 淘宝天猫
#define IDR_NAV_JD 216           // 京东商城

// The main window's status items 1 and 2 (ICO, 14 × 14 and 16 × 16).
#define IDR_STATUS_PROGRESS_ICON 221
#define IDR_STATUS_GOODS_ICON 222
