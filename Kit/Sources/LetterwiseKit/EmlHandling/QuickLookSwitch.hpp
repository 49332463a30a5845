#pragma once

// The application side of the preview switch: whether the switch is offered, the helper checked
// and started with an order in the group's shared folder, the wait for its result under a
// time-out, and after a switch that got no answer in time a status check whose answer may still
// turn the time-out into success. The system is reached only through the interfaces below.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "LetterwiseKit/EmlHandling/EmlHandling.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchContract.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchFiles.hpp"

namespace letterwise {

class QLHelperLauncher {
 public:
  virtual ~QLHelperLauncher() = default;
  // True when the helper at that path may be started.
  virtual bool verify(const std::filesystem::path& helper) const = 0;
  // Starts the helper; the completion runs once, later, with the error if it did not start.
  virtual void launch(const std::filesystem::path& helper, std::function<void(ErrorText error)> completion) = 0;
};

class QLResultSource {
 public:
  virtual ~QLResultSource() = default;
  virtual std::optional<QLSwitchResult> latest() const = 0;
  virtual bool put(const QLSwitchOrder& order) const = 0;
  virtual void recordPickup(Date pickedUp, std::string_view id) const = 0;
};

class QLResultSignal {
 public:
  virtual ~QLResultSignal() = default;
  // The handler is kept and called each time the helper announces a result.
  virtual void observe(std::function<void()> handler) = 0;
};

// The result files in the group's shared folder as the model's source. `placed` is told after
// each order is in place, the folder with it.
class QLSwitchResultSource final : public QLResultSource {
 public:
  explicit QLSwitchResultSource(QLSwitchResultReader reader, std::function<void()> placed = {})
      : reader_(std::move(reader)), placed_(std::move(placed)) {}
  std::optional<QLSwitchResult> latest() const override { return reader_.latest(); }
  bool put(const QLSwitchOrder& order) const override {
    if (!reader_.put(order)) return false;
    if (placed_) placed_();
    return true;
  }
  void recordPickup(Date pickedUp, std::string_view id) const override { reader_.recordPickup(pickedUp, id); }

 private:
  QLSwitchResultReader reader_;
  std::function<void()> placed_;
};

class QuickLookSwitchModel : public std::enable_shared_from_this<QuickLookSwitchModel> {
 public:
  enum class Availability { available, noHelper, hiddenByAdmin };
  enum class Standing { mailPreview, letterwisePreview, unknown };

  struct Failure {
    enum class Kind { refused, notSigned, couldNotStart, noAnswer };
    Kind kind = Kind::refused;
    std::string detail;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  struct Waiting {
    QLSwitchRequest request;
    friend bool operator==(const Waiting&, const Waiting&) = default;
  };
  struct Done {
    QLSwitchRequest request;
    friend bool operator==(const Done&, const Done&) = default;
  };
  struct Failed {
    Failure failure;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  using Request = std::variant<Waiting, Done, Failed, Idle>;

  static constexpr std::string_view hideKey = "HideQuickLookSwitch";
  static constexpr std::string_view hideDomain = "app.letterwise.mac";
  static constexpr std::string_view buildKey = "LWQLSwitchHelper";
  static constexpr int switchSeconds = 10;
  static constexpr int statusSeconds = 5;

  using Clock = std::function<Date()>;

  // Reads nothing and reports nothing; with a signal, starts observing it. The launcher, source,
  // signal and reader must outlive the model.
  static std::shared_ptr<QuickLookSwitchModel> make(QLHelperLauncher& launcher, const QLResultSource& results,
                                                    QLResultSignal* signal, const ManagedPreferenceReader& managed,
                                                    std::optional<std::filesystem::path> helperURL,
                                                    bool buildHasHelper, Clock now, Schedule schedule);
  QuickLookSwitchModel(const QuickLookSwitchModel&) = delete;
  QuickLookSwitchModel& operator=(const QuickLookSwitchModel&) = delete;

  Standing standing() const { return standing_; }
  const Request& request() const { return request_; }
  bool checkingAfterTimeout() const { return checkingAfterTimeout_; }
  // Grows with every start and every accepted end of a request.
  int requestNumber() const { return generation_; }

  std::function<void()> onChange;
  // One timing line per answered request.
  std::function<void(const std::string&)> logTiming = [](const std::string&) {};

  Availability availability() const;
  void refresh();
  // A switch asked for by a click; a status request is the model's own and does nothing here.
  void send(QLSwitchRequest request, UserClick click);

  // The timing line of an answered request, or none for a result without timings.
  static std::optional<std::string> timingLine(const QLSwitchResult& result, Date clickedAt, Date pickedUp);

 private:
  struct Flight {
    QLSwitchOrder order;
    Date clickedAt;
    bool isStatusCheck = false;
  };

  QuickLookSwitchModel(QLHelperLauncher& launcher, const QLResultSource& results, QLResultSignal* signal,
                       const ManagedPreferenceReader& managed, std::optional<std::filesystem::path> helperURL,
                       bool buildHasHelper, Clock now, Schedule schedule);

  void start(QLSwitchOrder order, bool statusCheck);
  void giveUp(int number, Failure failure);
  void timedOut(int number);
  void resultWritten();
  void report(const QLSwitchResult& result, const Flight& flight, Date pickedUp);
  QLSwitchOrder newOrder(QLSwitchRequest request) const;
  void changed();

  Standing standing_ = Standing::mailPreview;
  Request request_ = Idle{};
  bool checkingAfterTimeout_ = false;
  QLHelperLauncher& launcher_;
  const QLResultSource& results_;
  const ManagedPreferenceReader& managed_;
  std::optional<std::filesystem::path> helperURL_;
  bool buildHasHelper_;
  Clock now_;
  Schedule schedule_;
  int generation_ = 0;
  std::optional<Flight> inFlight_;
  std::optional<QLSwitchRequest> timedOutSwitch_;
  QLResultSignal* signal_;
};

template <>
struct EnumNames<QuickLookSwitchModel::Failure::Kind> {
  using K = QuickLookSwitchModel::Failure::Kind;
  static constexpr std::array<std::pair<K, std::string_view>, 4> table{{
      {K::refused, "refused"},
      {K::notSigned, "notSigned"},
      {K::couldNotStart, "couldNotStart"},
      {K::noAnswer, "noAnswer"},
  }};
};

}  // namespace letterwise
