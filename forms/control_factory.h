// The windows of a form's controls, one kind at a time: the system controls with the styles the
// table asks for, our own control classes, and the subclasses that let a list report its press
// and a container (tab control, group box) pass its children's notifications on to the form.
#pragma once

#include <windows.h>

#include "forms/form_definition.h"
#include "util/display_scale.h"

namespace qinghe::forms {

class Form;

// The open list of a combo box below its field, in design units.
inline constexpr int kDropDownListHeight = 160;

// Creates the window of `definition` inside `container` with the control id `id`, its place and
// column widths at the form's display scale; nullptr for the kinds that have no window (timers,
// the open-file dialog).
HWND CreateControlWindow(Form& form, const ControlDefinition& definition, HWND container, int id);

// A place of the form's table in the pixels of `scale`.
Bounds ScaledBounds(const Bounds& design, const DisplayScale& scale);

}  // namespace qinghe::forms
