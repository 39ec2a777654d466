// The invitation's words: the four word groups in the order the show loads them (from image WORD_GROUP_1_FIRST),
// and their pictures. The words themselves are the show's (WORD_LISTS, app/show_constants.h).
#pragma once

#include <string>
#include <vector>

#include "content/pictures.h"
#include "content/text.h"

// Every word once, in order of first appearance.
std::vector<std::string> DistinctWords();

// Height of every word picture: DejaVu Sans Bold at WORD_PIXEL_SIZE (ascent 25 + descent 7)
// plus a pixel of margin above and below.
constexpr int WORD_PIXEL_SIZE = 26;

// The picture of one word, "data/<word>.png". The show adds word pictures with red and blue
// exchanged, so the file stores each word's intended screen colour with those two swapped.
Picture MakeWordPicture(const Fonts& fonts, const std::string& word);

// What the screen shows for a stored word picture: red and blue exchanged back.
Canvas AsShown(const Canvas& stored);
