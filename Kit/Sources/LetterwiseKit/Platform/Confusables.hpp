#pragma once

// Unicode's confusables data (the skeletons of UTS #39) through ICU's spoof checker: which
// characters a reader takes for another.

namespace letterwise::unicode {

// Whether the character is taken for a full stop, as U+2024 ONE DOT LEADER and U+0660
// ARABIC-INDIC DIGIT ZERO are; false for the full stop itself.
bool isConfusableWithFullStop(char32_t codePoint);

}  // namespace letterwise::unicode
