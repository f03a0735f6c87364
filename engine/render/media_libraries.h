#pragma once
// The picture library and the font library, with the twenty libraries they bring in (TIFF,
// WebP, AVIF, FreeType, HarfBuzz...), are opened by the first picture decoded or saved and
// the first font opened, not with the program: each library linked in slows the first window.
// Members drop the "IMG_" / "TTF_" of their names; the libraries' error texts are SDL's
// (IMG_GetError and TTF_GetError are SDL_GetError).

#include <atomic>
#include <string>

#include <SDL_image.h>
#include <SDL_ttf.h>

#define WW_IMG_FUNCTIONS(X) X(Init) X(Load) X(Load_RW) X(LoadSizedSVG_RW) X(SavePNG) X(SavePNG_RW) X(SaveJPG_RW)

#define WW_TTF_FUNCTIONS(X)                                                                        \
    X(Init) X(WasInit) X(Quit) X(OpenFont) X(CloseFont) X(RenderUTF8_Blended)                       \
    X(RenderUTF8_Blended_Wrapped) X(SizeUTF8) X(SetFontWrappedAlign)

namespace engine::media {

struct ImageLibrary {
#define WW_IMG_MEMBER(fn) decltype(&::IMG_##fn) fn = nullptr;
    WW_IMG_FUNCTIONS(WW_IMG_MEMBER)
#undef WW_IMG_MEMBER
    std::string problem;  // why it could not be opened; empty once it is
    std::atomic<bool> warned{false};
};

struct FontLibrary {
#define WW_TTF_MEMBER(fn) decltype(&::TTF_##fn) fn = nullptr;
    WW_TTF_FUNCTIONS(WW_TTF_MEMBER)
#undef WW_TTF_MEMBER
    std::string problem;
    std::atomic<bool> warned{false};
};

// Opened by the first call, from any thread. Null when the library cannot be opened; the
// reason is then logged once as a warning (by the main thread: the log is its own) and is
// what imageProblem() / fontProblem() give.
const ImageLibrary* images();
const FontLibrary* fonts();
std::string imageProblem();
std::string fontProblem();

// Whether the library is open and whole, without opening it.
bool imagesOpened();
bool fontsOpened();

// The next call opens the library from `file` instead of the one the program was built
// against ("" goes back to that one). For tests of a library that is missing; not while
// pictures decode on other threads.
void useImageLibraryFile(const std::string& file);
void useFontLibraryFile(const std::string& file);

}  // namespace engine::media
