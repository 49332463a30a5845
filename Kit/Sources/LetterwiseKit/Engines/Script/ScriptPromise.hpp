#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <optional>
#include <string>

namespace letterwise {

class ScriptContext;

// What a promise settled with: the value it was fulfilled with (kept from the collector while
// this lives) or the text of what it was rejected with; neither while it is pending.
class ScriptSettlement {
 public:
  explicit ScriptSettlement(JSContextRef ctx) : ctx_(ctx) {}
  ~ScriptSettlement();
  ScriptSettlement(const ScriptSettlement&) = delete;
  ScriptSettlement& operator=(const ScriptSettlement&) = delete;

  JSValueRef fulfilled() const { return fulfilled_; }
  const std::optional<std::string>& rejection() const { return rejection_; }
  bool settled() const { return fulfilled_ || rejection_; }

  void fulfil(JSValueRef value);
  void reject(std::string text);

 private:
  JSContextRef ctx_;
  JSValueRef fulfilled_ = nullptr;
  std::optional<std::string> rejection_;
};

// Reacts to promises from C++ through their own `then`, as a script's `promise.then(f, r)`
// would, so a thenable that is no real promise works too.
class PromiseReactions {
 public:
  // None when JavaScriptCore cannot compile the small caller of `then`.
  static std::unique_ptr<PromiseReactions> make(ScriptContext& context);
  ~PromiseReactions();
  PromiseReactions(const PromiseReactions&) = delete;
  PromiseReactions& operator=(const PromiseReactions&) = delete;

  // Calls `promise.then` with two reactions that fill `settlement`, and records what that
  // call throws in the context. Queued promise jobs run when this outermost call into
  // JavaScriptCore returns, so a promise that settles without waiting on anything has
  // settled by then. The reactions are cut from `settlement` before this returns: a script
  // that keeps them and calls them later reaches nothing.
  void react(JSValueRef promise, ScriptSettlement& settlement);

 private:
  PromiseReactions(ScriptContext& context, JSObjectRef callThen) : context_(context), callThen_(callThen) {}

  ScriptContext& context_;
  JSObjectRef callThen_;  // (promise, f, r) => promise.then(f, r), protected
};

}  // namespace letterwise
