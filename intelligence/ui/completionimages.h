#pragma once
// The images of the completion rows, drawn once: 18 small badges, one per
// kind of entry (0 a value, 1 a boolean attribute, 2 an event attribute,
// 3 a colour, 4 an address, 5 an image, 7 a font, 8 a tag with an end tag,
// 9 a tag without one, 15 a word of the document ...), each a coloured
// rounded square with a letter. Needs the application object.
struct TEasyImageList;

const TEasyImageList &CompletionImages();
