// The glTF reader's implementation, compiled once for the window build. Images are not
// decoded here (textures come from the content folder), so stb is left out of it.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
