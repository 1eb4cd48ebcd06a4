// The main window's form: every control with its form name, kind, place, size, texts, items and
// list columns, as the window is designed (780 × 560). main_window.cpp holds what it does.
#pragma once

#include "forms/form_definition.h"

namespace qinghe {

extern const forms::FormDefinition kMainWindowForm;

}  // namespace qinghe
