#include "vault/secret_service.h"

#include "base/utf8.h"
#include "vault/session_bus.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace signin::vault {
namespace {

using namespace std::chrono_literals;

constexpr auto kCallTimeout = 5s;
// All a window's thread may spend on one vault read.
constexpr auto kMoment = 500ms;
constexpr auto kAliasSettle = 20ms;

constexpr char kSecretsName[] = "org.freedesktop.secrets";
constexpr char kServicePath[] = "/org/freedesktop/secrets";
constexpr char kServiceInterface[] = "org.freedesktop.Secret.Service";
constexpr char kCollectionInterface[] = "org.freedesktop.Secret.Collection";
constexpr char kItemInterface[] = "org.freedesktop.Secret.Item";
constexpr char kSessionInterface[] = "org.freedesktop.Secret.Session";
constexpr char kPromptInterface[] = "org.freedesktop.Secret.Prompt";
constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kNoObject[] = "/";

constexpr char kItemLabel[] = "Vesko desktop sign-in";
constexpr char kContentType[] = "text/plain";

// One unlock prompt of this process at a time.
std::mutex& prompt_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The record operations of this process's blocking work take turns: two changes never both find no item
// and both create one (between processes the device lock does that), and no read meets gnome-keyring 42.1
// storing an item: asked for the default collection meanwhile, it may answer that there is none (seen with
// eight threads of one process). A moment's read (the window's) never waits for them, and may meet that
// answer: it then reads as no record. An unlock prompt is not one of them: nobody waits for a person here.
std::mutex& turn_mutex() {
  static std::mutex mutex;
  return mutex;
}

constexpr char kLockedText[] = "the Secret Service collection is locked";

VaultError describe(const char* method, const GError* error) {
  if (error == nullptr) return VaultError{std::string("Secret Service ") + method + ": unknown error"};
  auto remote = base::GCharPtr::adopt(g_dbus_error_get_remote_error(error));
  if (remote) {
    const std::string_view name(remote.get());
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner")
      return VaultError{"no Secret Service on the session bus"};
    if (name == "org.freedesktop.Secret.Error.IsLocked") return VaultError{kLockedText};
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
    return VaultError{std::string("Secret Service ") + method + ": no answer in time"};
  auto copy = base::GErrorPtr::adopt(g_error_copy(error));
  g_dbus_error_strip_remote_error(copy.get());
  return VaultError{std::string("Secret Service ") + method + ": " + copy->message};
}

std::string object_path_at(GVariant* tuple, gsize index) {
  const gchar* path = nullptr;
  g_variant_get_child(tuple, index, "&o", &path);
  return path;
}

struct PromptWait {
  bool completed = false;
  bool dismissed = false;
  bool service_gone = false;
  base::GRefPtr<GVariant> result;
};

void on_prompt_completed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data) {
  auto* wait = static_cast<PromptWait*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)"))) return;
  gboolean dismissed = FALSE;
  GVariant* result = nullptr;
  g_variant_get(parameters, "(bv)", &dismissed, &result);
  wait->dismissed = dismissed;
  wait->result = base::GRefPtr<GVariant>::adopt(result);
  wait->completed = true;
}

void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      gpointer data) {
  const gchar* new_owner = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
  if (new_owner == nullptr || *new_owner == '\0') static_cast<PromptWait*>(data)->service_gone = true;
}

void on_connection_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
  static_cast<PromptWait*>(data)->service_gone = true;
}

// A signal subscription that ends with its scope.
class Subscription {
 public:
  Subscription(GDBusConnection* connection, guint id) : connection_(connection), id_(id) {}
  ~Subscription() { g_dbus_connection_signal_unsubscribe(connection_, id_); }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

 private:
  GDBusConnection* connection_;
  guint id_;
};

class SignalHandler {
 public:
  SignalHandler(gpointer instance, gulong id) : instance_(instance), id_(id) {}
  ~SignalHandler() { g_signal_handler_disconnect(instance_, id_); }
  SignalHandler(const SignalHandler&) = delete;
  SignalHandler& operator=(const SignalHandler&) = delete;

 private:
  gpointer instance_;
  gulong id_;
};

}  // namespace

VaultEntry::VaultEntry(OpenKey, const VaultIdentity& id, VaultWait wait)
    : context_(base::GRefPtr<GMainContext>::adopt(g_main_context_new())),
      attributes_{{"service", id.service}, {"username", id.user}, {"target", "default"}} {
  if (wait == VaultWait::Moment) deadline_ = std::chrono::steady_clock::now() + kMoment;
  g_main_context_push_thread_default(context_.get());
}

VaultEntry::~VaultEntry() {
  // Not waited for: the service ends the session with the connection anyway.
  if (!session_path_.empty())
    g_dbus_connection_call(connection_.get(), service_owner_.c_str(), session_path_.c_str(), kSessionInterface,
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  if (connection_) {
    g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
    connection_.reset();
  }
  // Let the connection's last notifications run, so nothing in the context keeps it alive.
  while (g_main_context_iteration(context_.get(), FALSE)) {
  }
  g_main_context_pop_thread_default(context_.get());
}

base::Result<std::unique_ptr<VaultEntry>, VaultError> open_vault_entry(const VaultIdentity& id, VaultWait wait) {
  auto entry = std::make_unique<VaultEntry>(VaultEntry::OpenKey{}, id, wait);
  TRY(entry->open());
  return entry;
}

std::optional<std::chrono::milliseconds> VaultEntry::time_left() const {
  if (!deadline_) return std::chrono::milliseconds(kCallTimeout);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
  if (left.count() <= 0) return std::nullopt;
  return std::min<std::chrono::milliseconds>(left, kCallTimeout);
}

base::Result<void, VaultError> VaultEntry::open() {
  const auto connect_time = time_left();
  if (!connect_time) return base::fail(VaultError{"Secret Service: no answer in time"});
  auto connected = connect_session_bus(*connect_time);
  if (!connected) return base::fail(VaultError{connected.release_error()});
  connection_ = connected.release_value();

  // Asking the bus first answers at once when no Secret Service runs. One that the bus can start
  // (a desktop session whose keyring is activated on demand) is started explicitly, within the call's
  // time-out; a bus that cannot start one says so at once.
  auto owner = call(kBusName, kBusPath, kBusName, "GetNameOwner", g_variant_new("(s)", kSecretsName), "(s)");
  if (!owner) {
    auto started = call(kBusName, kBusPath, kBusName, "StartServiceByName",
                        g_variant_new("(su)", kSecretsName, 0u), "(u)");
    if (started) owner = call(kBusName, kBusPath, kBusName, "GetNameOwner", g_variant_new("(s)", kSecretsName), "(s)");
  }
  const base::GRefPtr<GVariant> reply = TRY(std::move(owner));
  const gchar* unique_name = nullptr;
  g_variant_get(reply.get(), "(&s)", &unique_name);
  service_owner_ = unique_name;
  return {};
}

// Only an operation that moves a secret opens a session, once it knows it needs one: an unlock, a read
// that finds no item and a delete spare the round trip.
base::Result<void, VaultError> VaultEntry::open_session() {
  if (!session_path_.empty()) return {};
  const base::GRefPtr<GVariant> session = TRY(call_service(kServicePath, kServiceInterface, "OpenSession",
                                              g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)"));
  session_path_ = object_path_at(session.get(), 1);
  return {};
}

base::Result<base::GRefPtr<GVariant>, VaultError> VaultEntry::call(const std::string& destination, const char* path,
                                                      const char* interface, const char* method,
                                                      GVariant* parameters, const char* reply_type) {
  const auto timeout = time_left();
  if (!timeout) {
    base::sink_variant(parameters);  // a floating value is ours to drop
    return base::fail(VaultError{std::string("Secret Service ") + method + ": no answer in time"});
  }
  GError* raw_error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection_.get(), destination.c_str(), path, interface, method,
                                                parameters, G_VARIANT_TYPE(reply_type),
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(timeout->count()),
                                                nullptr, &raw_error);
  auto error = base::GErrorPtr::adopt(raw_error);
  if (reply == nullptr) return base::fail(describe(method, error.get()));
  return base::GRefPtr<GVariant>::adopt(reply);
}

base::Result<base::GRefPtr<GVariant>, VaultError> VaultEntry::call_service(const char* path, const char* interface,
                                                              const char* method, GVariant* parameters,
                                                              const char* reply_type) {
  return call(service_owner_, path, interface, method, parameters, reply_type);
}

base::Result<base::GRefPtr<GVariant>, VaultError> VaultEntry::run_prompt(const std::string& prompt_path) {
  PromptWait wait;
  GDBusConnection* connection = connection_.get();
  // Subscribed before the prompt is shown, so its answer cannot be missed; delivered in this thread's context.
  Subscription completed(connection, g_dbus_connection_signal_subscribe(
                                         connection, service_owner_.c_str(), kPromptInterface, "Completed",
                                         prompt_path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                         on_prompt_completed, &wait, nullptr));
  Subscription owner(connection, g_dbus_connection_signal_subscribe(
                                     connection, kBusName, kBusName, "NameOwnerChanged", kBusPath,
                                     service_owner_.c_str(), G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, &wait,
                                     nullptr));
  SignalHandler closed(connection, g_signal_connect(connection, "closed", G_CALLBACK(on_connection_closed), &wait));

  TRY(call_service(prompt_path.c_str(), kPromptInterface, "Prompt", g_variant_new("(s)", ""), "()"));
  // The desktop's prompt may stay up as long as the user likes: it is neither timed out nor dismissed here.
  while (!wait.completed && !wait.service_gone) g_main_context_iteration(context_.get(), TRUE);

  if (!wait.completed) return base::fail(VaultError{"the Secret Service went away during a prompt"});
  if (wait.dismissed) return base::fail(VaultError{"the Secret Service prompt was dismissed"});
  if (!wait.result) return base::fail(VaultError{"the Secret Service prompt gave no result"});
  return std::move(wait.result);
}

bool VaultEntry::is_locked(const std::string& path, const char* interface) {
  auto locked = call_service(path.c_str(), kPropertiesInterface, "Get", g_variant_new("(ss)", interface, "Locked"),
                             "(v)");
  if (!locked) return false;
  GVariant* boxed = nullptr;
  g_variant_get(locked->get(), "(v)", &boxed);
  auto value = base::GRefPtr<GVariant>::adopt(boxed);
  return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value.get());
}

base::Result<void, VaultError> VaultEntry::refuse_if_locked(const std::string& path, const char* interface) {
  if (is_locked(path, interface)) return base::fail(VaultError{kLockedText});
  return {};
}

base::Result<std::string, VaultError> VaultEntry::default_collection() {
  // gnome-keyring 42.1 answers "no collection" for a moment after another client stored an item (while it
  // reads the keyring file again), so that answer is taken only when it stands a little later too.
  for (int asked = 0;; ++asked) {
    const base::GRefPtr<GVariant> alias =
        TRY(call_service(kServicePath, kServiceInterface, "ReadAlias", g_variant_new("(s)", "default"), "(o)"));
    std::string path = object_path_at(alias.get(), 0);
    if (path != kNoObject || asked == 2) return path;
    std::this_thread::sleep_for(kAliasSettle);
  }
}

base::Result<void, VaultError> VaultEntry::unlock_collection() {
  const std::string collection = TRY(default_collection());
  if (collection == kNoObject) return {};  // nothing to unlock; storing will say so
  if (!is_locked(collection, kCollectionInterface)) return {};

  std::lock_guard one_prompt(prompt_mutex());
  // Another thread's prompt may have unlocked it meanwhile.
  if (!is_locked(collection, kCollectionInterface)) return {};

  const gchar* objects[] = {collection.c_str()};
  const base::GRefPtr<GVariant> unlocked = TRY(call_service(kServicePath, kServiceInterface, "Unlock",
                                               g_variant_new("(@ao)", g_variant_new_objv(objects, 1)), "(aoo)"));
  const std::string prompt = object_path_at(unlocked.get(), 1);
  if (prompt != kNoObject) {
    TRY(run_prompt(prompt));
    return {};
  }
  auto list = base::GRefPtr<GVariant>::adopt(g_variant_get_child_value(unlocked.get(), 0));
  for (gsize i = 0, n = g_variant_n_children(list.get()); i < n; ++i) {
    if (object_path_at(list.get(), i) == collection) return {};
  }
  return base::fail(VaultError{"the Secret Service did not unlock the collection"});
}

base::Result<VaultEntry::Lookup, VaultError> VaultEntry::find_item() {
  Lookup lookup;
  lookup.collection = TRY(default_collection());
  if (lookup.collection == kNoObject) return Lookup{};
  TRY(refuse_if_locked(lookup.collection, kCollectionInterface));

  const base::GRefPtr<GVariant> found = TRY(call_service(lookup.collection.c_str(), kCollectionInterface, "SearchItems",
                                            g_variant_new("(@a{ss})", attributes_dict()), "(ao)"));
  auto items = base::GRefPtr<GVariant>::adopt(g_variant_get_child_value(found.get(), 0));
  const gsize count = g_variant_n_children(items.get());
  if (count > 1) return base::fail(VaultError{"several Secret Service items match the sign-in entry"});
  if (count == 1) {
    lookup.item = object_path_at(items.get(), 0);
    TRY(refuse_if_locked(*lookup.item, kItemInterface));
  }
  return lookup;
}

GVariant* VaultEntry::attributes_dict() const {
  GVariantBuilder attributes;
  g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [name, value] : attributes_) g_variant_builder_add(&attributes, "{ss}", name.c_str(), value.c_str());
  return g_variant_builder_end(&attributes);
}

GVariant* VaultEntry::secret_struct(std::string_view text) const {
  GVariant* no_parameters = g_variant_new_array(G_VARIANT_TYPE_BYTE, nullptr, 0);
  GVariant* value = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
  return g_variant_new("(o@ay@ays)", session_path_.c_str(), no_parameters, value, kContentType);
}

SecretText VaultEntry::get_secret() {
  std::unique_lock<std::mutex> turn;
  if (!deadline_) turn = std::unique_lock(turn_mutex());
  const Lookup lookup = TRY(find_item());
  if (!lookup.item) return std::optional<std::string>();
  TRY(open_session());

  const base::GRefPtr<GVariant> reply = TRY(call_service(lookup.item->c_str(), kItemInterface, "GetSecret",
                                            g_variant_new("(o)", session_path_.c_str()), "((oayays))"));
  auto secret = base::GRefPtr<GVariant>::adopt(g_variant_get_child_value(reply.get(), 0));
  auto value = base::GRefPtr<GVariant>::adopt(g_variant_get_child_value(secret.get(), 2));
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(value.get(), &size, 1));
  std::string text(bytes != nullptr ? bytes : "", size);
  if (!base::is_valid_utf8(text)) return base::fail(VaultError{"the sign-in entry's secret is not UTF-8 text"});
  return std::optional<std::string>(std::move(text));
}

base::Result<void, VaultError> VaultEntry::set_secret(std::string_view text) {
  std::lock_guard turn(turn_mutex());
  const auto [collection, item] = TRY(find_item());
  TRY(open_session());

  if (item) {
    TRY(call_service(item->c_str(), kItemInterface, "SetSecret", g_variant_new("(@(oayays))", secret_struct(text)),
                     "()"));
    return {};
  }
  if (collection.empty()) return base::fail(VaultError{"the Secret Service has no default collection"});

  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Label", g_variant_new_string(kItemLabel));
  g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Attributes", attributes_dict());
  // Never replace: an item that matched nothing above is no item of ours to overwrite.
  const base::GRefPtr<GVariant> created = TRY(call_service(collection.c_str(), kCollectionInterface, "CreateItem",
                                              g_variant_new("(@a{sv}@(oayays)b)", g_variant_builder_end(&properties),
                                                            secret_struct(text), FALSE),
                                              "(oo)"));
  // A prompt here would ask the person (the collection was locked meanwhile): it is not shown.
  if (object_path_at(created.get(), 1) != kNoObject) return base::fail(VaultError{kLockedText});
  return {};
}

base::Result<void, VaultError> VaultEntry::delete_item() {
  std::lock_guard turn(turn_mutex());
  const Lookup lookup = TRY(find_item());
  if (!lookup.item) return {};

  const base::GRefPtr<GVariant> deleted = TRY(call_service(lookup.item->c_str(), kItemInterface, "Delete", nullptr, "(o)"));
  if (object_path_at(deleted.get(), 0) != kNoObject) return base::fail(VaultError{kLockedText});
  return {};
}

}  // namespace signin::vault
