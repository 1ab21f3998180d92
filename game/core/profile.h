#pragma once
// The two preferences stores of the running game, as components reach them. There is no
// profile object: each read and write goes to the store at the moment it is needed.
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/store/plain_store.h"
#include "platform/store/secure_store.h"

namespace trelvona {

inline SecureStore& SecurePrefs(Engine& e) { return *e.Service<SecureStore>(); }
inline PlainStore& PlainPrefs(Engine& e) { return *e.Service<PlainStore>(); }
inline SecureStore& SecurePrefs(const Component& c) { return SecurePrefs(c.engine()); }
inline PlainStore& PlainPrefs(const Component& c) { return PlainPrefs(c.engine()); }

}  // namespace trelvona
