// The clipper, the same for every presentation back end: it only records its window (the
// blit's destination rectangle is already in that window's client area).
#include "platform/ddraw.h"

HRESULT IDirectDraw::CreateClipper(uint32_t, IDirectDrawClipper** clipper, void*) {
  if (clipper == nullptr) return DDERR_INVALIDPARAMS;
  *clipper = new IDirectDrawClipper();
  return DD_OK;
}

HRESULT IDirectDrawClipper::SetHWnd(uint32_t, HWND w) {
  window = w;
  return DD_OK;
}

uint32_t IDirectDrawClipper::Release() {
  delete this;
  return 0;
}

HRESULT IDirectDrawSurface::SetClipper(IDirectDrawClipper* c) {
  clipper = c;
  return DD_OK;
}
