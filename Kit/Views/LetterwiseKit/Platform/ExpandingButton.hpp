#pragma once

// A checkable button that shows or hides something (a Details button) reads to assistive
// technology as expanded while it is checked and collapsed otherwise, and says so when it
// changes. Qt's own buttons read only as checked.

class QAbstractButton;

namespace letterwise {

// Marks a checkable button as one that expands; its accessible state follows its checked
// state from then on.
void makeExpanding(QAbstractButton& button);

}  // namespace letterwise
