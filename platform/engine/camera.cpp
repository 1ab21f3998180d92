/*
 * Hands the camera's projection, clipping, target and viewport settings to a Fields visitor by
 * name; nothing here draws or works out a view.
 */
#include "platform/engine/camera.h"

#include "platform/engine/engine.h"

namespace trelvona {

void Camera::Describe(Fields& f) {
  f.field("fieldOfView", fieldOfView);
  f.field("nearClipPlane", nearClipPlane);
  f.field("farClipPlane", farClipPlane);
  f.field("depth", depth);
  f.field("orthographic", orthographic);
  f.field("orthographicSize", orthographicSize);
  f.field("backgroundColor", backgroundColor);
  f.field("targetTexture", targetTexture);
  f.field("rectX", rectX);
  f.field("rectY", rectY);
  f.field("rectW", rectW);
  f.field("rectH", rectH);
}

}  // namespace trelvona
