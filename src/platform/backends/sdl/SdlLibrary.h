// SDL reached through dlopen: the game does not link SDL, so a run on the headless
// backend (tests, benchmarks, a machine without a display) never maps SDL and the fifty
// libraries it brings. The SDL backend and SDL audio load it when they start; every SDL
// function they call is a member of SdlLibrary, named as in SDL. A missing library (or
// one without a function we call) makes the SDL backend unavailable, not the game.
#pragma once

#include <SDL.h>

#define KS_SDL_FUNCTIONS(X)                                                                                     \
  X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetCurrentVideoDriver) X(SDL_GetWindowFlags)   \
  X(SDL_GetWindowSize) X(SDL_GetWindowPosition) X(SDL_SetWindowFullscreen) X(SDL_SetWindowTitle)                \
  X(SDL_RestoreWindow) X(SDL_RaiseWindow) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_GetDisplayUsableBounds) \
  X(SDL_CreateRenderer) X(SDL_DestroyRenderer) X(SDL_CreateTexture) X(SDL_DestroyTexture) X(SDL_UpdateTexture)                       \
  X(SDL_SetRenderDrawColor) X(SDL_RenderClear) X(SDL_GetRendererOutputSize) X(SDL_RenderCopy)                    \
  X(SDL_RenderPresent) X(SDL_PollEvent) X(SDL_WaitEventTimeout) X(SDL_ShowMessageBox) X(SDL_DisableScreenSaver)  \
  X(SDL_GameControllerOpen) X(SDL_GameControllerClose) X(SDL_GameControllerGetJoystick)                          \
  X(SDL_JoystickInstanceID) X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_CloseAudioDevice)            \
  X(SDL_RenderSetVSync) X(SDL_ShowWindow) X(SDL_GetWindowBordersSize)

namespace os {
namespace detail {

struct SdlLibrary {
#define KS_SDL_MEMBER(name) decltype(&::name) name = nullptr;
  KS_SDL_FUNCTIONS(KS_SDL_MEMBER)
#undef KS_SDL_MEMBER
};

// The loaded library, or null when it cannot be had. Loaded on the first call (from
// any thread) and kept for the life of the process.
const SdlLibrary* sdlLibrary();

}  // namespace detail
}  // namespace os
