// The engine's own vocabulary: property, signal and variable words interned
// as constants before any other name, so code compares names with them by
// pointer. The command names of the command table join them.
#pragma once

namespace vo {
// Each word is a constant text; after internVocabulary, interning the same
// text anywhere yields exactly this pointer.
extern const char* const kVocabulary[];
extern const int kVocabularyCount;
}  // namespace vo

class VoEngine;
// Adds the vocabulary (and the command names) to the engine's string table.
void internVocabulary(VoEngine* engine);
