/*
 * Gives marked buttons an accessible interface that reads expanded or collapsed from the checked
 * state. makeExpanding sets a property on the button, the factory recognises that property when Qt
 * asks for an interface, and each toggle then sends a state change event. The property has to be
 * set before the interface is queried, because the factory turns down a button without it.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

#include "LetterwiseKit/Platform/ExpandingButton.hpp"

namespace letterwise {

namespace {

constexpr const char* expandingProperty = "letterwiseExpanding";

class ExpandingButtonAccessible : public QAccessibleWidget {
 public:
  explicit ExpandingButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {
    addControllingSignal(QStringLiteral("toggled(bool)"));
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // Read from the button at each query, so no stored copy can drift: checked gives expanded
    // without collapsed, unchecked the reverse.
    state.expanded = button()->isChecked();
    state.collapsed = !button()->isChecked();
    return state;
  }

  QString text(QAccessible::Text t) const override {
    const QString own = QAccessibleWidget::text(t);
    // A name the base class finds wins; the button's label stands in only when there is none.
    if (t == QAccessible::Name && own.isEmpty()) return button()->text();
    return own;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && button()->isEnabled()) button()->click();
  }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Asked with each class name up the meta-object chain; the marked buttons are Qt's own classes.
QAccessibleInterface* expandingAccessible(const QString&, QObject* object) {
  auto* button = qobject_cast<QAbstractButton*>(object);
  if (!button || !button->property(expandingProperty).toBool()) return nullptr;
  return new ExpandingButtonAccessible(button);
}

}  // namespace

void makeExpanding(QAbstractButton& button) {
  // The static runs the lambda once however many buttons are marked, so the factory is installed a
  // single time.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(expandingAccessible);
    return true;
  }();
  (void)factoryInstalled;
  button.setProperty(expandingProperty, true);
  // An interface Qt made for the button before (a change of its accessible texts makes one)
  // gives way to ours.
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&button);
  if (made && !dynamic_cast<ExpandingButtonAccessible*>(made))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  QObject::connect(&button, &QAbstractButton::toggled, &button, [&button] {
    QAccessible::State changed;
    // In a state change event the set bits name the states that changed, not their new values, so
    // both are set whichever way the button went.
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(&button, changed);
    QAccessible::updateAccessibility(&event);
  });
}

}  // namespace letterwise
