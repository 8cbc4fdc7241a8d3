// Makes the compiled-in pictures and icons available under ":/pictures" and ":/icons".
#pragma once

// Call once before the first picture is loaded: a static library's
// resources are not registered on their own.
//
//   ":/pictures/110.png", ":/pictures/111.png", ":/pictures/114.png", ":/pictures/115.png"  picture strips,
//   square cells from the left; each has an "@2x" twin at double size for high-DPI screens.
//   ":/pictures/112.png"  the 26x26 emblem of the application button (with "@2x" twin).
//   ":/icons/hicolor/NxN/apps/org.dovlek.voska.png", N = 16, 32, 48, 64, 128, 256  the application icon.
void InitVoskaResources();
