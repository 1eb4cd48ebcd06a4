// Resource numbers of skin-gallery.exe. The program icon keeps the number the skin engine loads
// it by; the pictures are the client's navigation artwork (assets/make_artwork.sh).
#pragma once

#define IDI_GALLERY_ICON 129

#define IDR_GALLERY_LOGO 203
#define IDR_GALLERY_NAV_GOODS 211
#define IDR_GALLERY_NAV_REBATES 212
#define IDR_GALLERY_NAV_QUEUE 213
#define IDR_GALLERY_NAV_WITHDRAWALS 214
