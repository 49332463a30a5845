/*
 * Carries the outcome of a script promise into a C++ settlement. `make` compiles a small script
 * function that calls `then`, and `react` calls it with two callback objects whose private pointer
 * is the settlement. Whichever reaction runs first fills the settlement, and later ones change
 * nothing. When `react` ends, the pointers are cleared, so the callbacks may outlive the
 * settlement but not reach it.
 */
#include "LetterwiseKit/Engines/Script/ScriptPromise.hpp"

#include "LetterwiseKit/Engines/Script/ScriptContext.hpp"
#include "LetterwiseKit/Engines/Script/ScriptString.hpp"
#include "LetterwiseKit/Engines/Script/ScriptValues.hpp"

namespace letterwise {
namespace {

JSValueRef onFulfilled(JSContextRef ctx, JSObjectRef function, JSObjectRef, std::size_t count,
                       const JSValueRef arguments[], JSValueRef*) {
  // Null once `react` has ended; a script that kept the function then gets undefined and nothing
  // is written.
  auto* settlement = static_cast<ScriptSettlement*>(JSObjectGetPrivate(function));
  if (settlement) settlement->fulfil(count > 0 ? arguments[0] : JSValueMakeUndefined(ctx));
  return JSValueMakeUndefined(ctx);
}

JSValueRef onRejected(JSContextRef ctx, JSObjectRef function, JSObjectRef, std::size_t count,
                      const JSValueRef arguments[], JSValueRef*) {
  auto* settlement = static_cast<ScriptSettlement*>(JSObjectGetPrivate(function));
  // Checked before `describe`, which can run script code to get the text; `reject` checks again in
  // case that code settled the promise meanwhile.
  if (settlement && !settlement->settled())
    settlement->reject(describe(ctx, count > 0 ? arguments[0] : nullptr, "rejected"));
  return JSValueMakeUndefined(ctx);
}

JSClassRef callbackClass(JSObjectCallAsFunctionCallback call) {
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "LetterwiseCallback";
  definition.callAsFunction = call;
  return JSClassCreate(&definition);
}

// The two reactions of one settlement, kept alive and pointing at it for one `react` call.
class Reactions {
 public:
  Reactions(JSContextRef ctx, ScriptSettlement& settlement) : ctx_(ctx) {
    // Each class is made on first use and kept for the life of the process; only the callback
    // objects are new for each `react`.
    static JSClassRef fulfilClass = callbackClass(onFulfilled);
    static JSClassRef rejectClass = callbackClass(onRejected);
    fulfil_ = JSObjectMake(ctx, fulfilClass, &settlement);
    reject_ = JSObjectMake(ctx, rejectClass, &settlement);
    // Keeps both objects alive for the destructor, which still has to write to them even if the
    // script dropped its references.
    JSValueProtect(ctx, fulfil_);
    JSValueProtect(ctx, reject_);
  }
  ~Reactions() {
    // The pointers are cleared before the protection ends, because an unprotected object may be
    // collected at once.
    JSObjectSetPrivate(fulfil_, nullptr);
    JSObjectSetPrivate(reject_, nullptr);
    JSValueUnprotect(ctx_, fulfil_);
    JSValueUnprotect(ctx_, reject_);
  }
  Reactions(const Reactions&) = delete;
  Reactions& operator=(const Reactions&) = delete;
  JSObjectRef fulfil() const { return fulfil_; }
  JSObjectRef reject() const { return reject_; }

 private:
  JSContextRef ctx_;
  JSObjectRef fulfil_;
  JSObjectRef reject_;
};

}  // namespace

ScriptSettlement::~ScriptSettlement() {
  if (fulfilled_) JSValueUnprotect(ctx_, fulfilled_);
}

void ScriptSettlement::fulfil(JSValueRef value) {
  // A thenable may call its reactions more than once. Replacing the first value would lose the
  // pointer that the destructor must unprotect.
  if (settled()) return;
  fulfilled_ = value;
  JSValueProtect(ctx_, fulfilled_);
}

void ScriptSettlement::reject(std::string text) {
  if (!settled()) rejection_ = std::move(text);
}

std::unique_ptr<PromiseReactions> PromiseReactions::make(ScriptContext& context) {
  JSContextRef ctx = context.get();
  ScriptString name("callThen");
  ScriptString p("promise"), f("onFulfilled"), r("onRejected");
  JSStringRef parameters[] = {p.get(), f.get(), r.get()};
  ScriptString body("return promise.then(onFulfilled, onRejected);");
  JSValueRef exception = nullptr;
  JSObjectRef callThen = JSObjectMakeFunction(ctx, name.get(), 3, parameters, body.get(), nullptr, 1, &exception);
  if (exception || !callThen) return nullptr;
  // The function is held only from C++ heap memory, which the collector does not scan, so it would
  // be lost without this. The destructor undoes it through `context_`, which must therefore still
  // be alive.
  JSValueProtect(ctx, callThen);
  return std::unique_ptr<PromiseReactions>(new PromiseReactions(context, callThen));
}

PromiseReactions::~PromiseReactions() { JSValueUnprotect(context_.get(), callThen_); }

void PromiseReactions::react(JSValueRef promise, ScriptSettlement& settlement) {
  JSContextRef ctx = context_.get();
  Reactions reactions(ctx, settlement);
  JSValueRef arguments[] = {promise, reactions.fulfil(), reactions.reject()};
  JSValueRef exception = nullptr;
  // The new promise that `then` returns is ignored. A value without a callable `then` makes the
  // script throw, which arrives in `exception`.
  JSObjectCallAsFunction(ctx, callThen_, nullptr, 3, arguments, &exception);
  context_.record(exception);
}

}  // namespace letterwise
