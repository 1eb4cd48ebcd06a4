// The registration window: a new user binds the Windows logon user name to a member number (the
// QQ number the rebate account is kept under). A number of 5 to 15 bytes is stored in the users
// table, becomes MemberId, and the main window replaces this one.
#pragma once

#include "forms/form.h"

namespace qinghe {

class RegistrationWindow {
  public:
    RegistrationWindow();
    void Load() { form_.Load(); }
    void Destroy() { form_.Destroy(); }
    bool IsLoaded() const { return form_.IsLoaded(); }
    forms::Form& Form() { return form_; }

  private:
    void OnCreated();
    void FitExplanation();
    void Register();

    forms::Form form_;
};

}  // namespace qinghe
