// The hidden window whose created handler is the start's first-run logic: write the default
// pictures and the empty database when they are missing (never over existing files), read the
// pictures and the logon user name, open the local store and look the user up, then open the main
// window for a registered user or the registration for a new one, and go. When the store cannot
// be opened no window opens and nothing is said, so the program ends.
#pragma once

#include "forms/form.h"

namespace qinghe {

class StartupWindow {
  public:
    StartupWindow();
    void Load() { form_.Load(); }

  private:
    void OnCreated();

    forms::Form form_;
};

}  // namespace qinghe
