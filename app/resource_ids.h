// Resource numbers of qinghe.exe; the skin engine loads the program icon by its number.
#pragma once

#define IDI_PROGRAM_ICON 129
