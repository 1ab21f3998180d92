// The glTF writer's implementation, compiled once for the content tool. Models name their
// textures; images are neither decoded nor written here.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
