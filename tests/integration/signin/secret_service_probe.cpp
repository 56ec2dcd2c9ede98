/*
 * Talks to the Secret Service over a D-Bus connection of its own, so the tests can look at and
 * change the keyring without going through the sign-in code. The constructor connects and opens a
 * session, whose object path is needed later whenever a secret is read or written. Requests go
 * through one blocking helper that turns D-Bus errors into exceptions. Searches, new items and
 * locking all work on the collection behind the "default" alias, which is looked up anew for each
 * operation. A small shell runner for the tests sits at the end.
 */
#include "secret_service_probe.h"

#include "base/glib_ptr.h"

#include <gio/gio.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace signin_test {
namespace {

using VariantPtr = base::GRefPtr<GVariant>;

constexpr char kName[] = "org.freedesktop.secrets";
constexpr char kServicePath[] = "/org/freedesktop/secrets";
constexpr char kService[] = "org.freedesktop.Secret.Service";
constexpr char kCollection[] = "org.freedesktop.Secret.Collection";
constexpr char kItem[] = "org.freedesktop.Secret.Item";

// Gives a floating reference, which the container it is put into takes over, so callers must not
// release it. The type is fixed at the start, so an empty map still makes a valid empty a{ss}.
GVariant* attributes_variant(const Attributes& attributes) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [k, v] : attributes) g_variant_builder_add(&b, "{ss}", k.c_str(), v.c_str());
  return g_variant_builder_end(&b);
}

}  // namespace

// Keeps the GLib types out of the header. The session path is set once by the constructor, and
// GetSecret and CreateItem both have to name it.
struct SecretServiceProbe::Impl {
  base::GRefPtr<GDBusConnection> connection;
  std::string session;

  // Blocks for at most 10 seconds. A floating parameters value is consumed by the call, and null
  // stands for a method without arguments. GDBus checks the reply against reply_type, so a reply
  // of another shape ends in the exception below, and callers can unpack without checking again.
  VariantPtr call(const std::string& path, const char* interface, const char* method, GVariant* parameters,
                  const char* reply_type) {
    GError* raw = nullptr;
    auto reply = base::GRefPtr<GVariant>::adopt(g_dbus_connection_call_sync(connection.get(), kName, path.c_str(), interface, method, parameters,
                                                 G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NO_AUTO_START, 10000,
                                                 nullptr, &raw));
    // Adopted before the check, so that the error is freed when the throw leaves the function.
    auto error = base::GErrorPtr::adopt(raw);
    if (!reply) throw std::runtime_error(std::string(method) + ": " + (error ? error->message : "unknown"));
    return reply;
  }

  std::string default_collection() {
    auto reply = call(kServicePath, kService, "ReadAlias", g_variant_new("(s)", "default"), "(o)");
    // The "&o" format lends a pointer into the reply. The returned string copies the text before
    // the reply is released.
    const gchar* path = nullptr;
    g_variant_get(reply.get(), "(&o)", &path);
    return path;
  }

  // Properties.Get wraps its answer in a variant. Unpacking "v" yields a new reference to the
  // inner value, which is adopted here and stays valid after the reply is gone.
  VariantPtr property(const std::string& path, const char* interface, const char* name) {
    auto reply = call(path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name), "(v)");
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    return base::GRefPtr<GVariant>::adopt(value);
  }
};

SecretServiceProbe::SecretServiceProbe() : impl_(std::make_unique<Impl>()) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr) throw std::runtime_error("no session bus for the probe");
  GError* raw = nullptr;
  // This makes a private connection, unlike g_bus_get, which shares one per process. The
  // destructor can therefore close it without cutting off other D-Bus users in the test process.
  impl_->connection = base::GRefPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw));
  auto error = base::GErrorPtr::adopt(raw);
  if (!impl_->connection) throw std::runtime_error("no session bus for the probe");
  // With the "plain" algorithm secrets travel unencrypted, so items_with can take the bytes as
  // they come. The session path is the second member of the reply, index 1.
  auto reply = impl_->call(kServicePath, kService, "OpenSession",
                           g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
  const gchar* session = nullptr;
  g_variant_get_child(reply.get(), 1, "&o", &session);
  impl_->session = session;
}

SecretServiceProbe::~SecretServiceProbe() {
  g_dbus_connection_close_sync(impl_->connection.get(), nullptr, nullptr);
}

// Search finds items that have at least the given attributes; extra ones do not exclude an item.
// Each match then costs further calls for its label, attributes and secret. An item that
// disappears in between makes one of them throw.
std::vector<ItemView> SecretServiceProbe::items_with(const Attributes& attributes) {
  auto reply = impl_->call(impl_->default_collection(), kCollection, "SearchItems",
                           g_variant_new("(@a{ss})", attributes_variant(attributes)), "(ao)");
  auto paths = base::GRefPtr<GVariant>::adopt(g_variant_get_child_value(reply.get(), 0));
  std::vector<ItemView> items;
  for (gsize i = 0; i < g_variant_n_children(paths.get()); ++i) {
    ItemView item;
    const gchar* path = nullptr;
    g_variant_get_child(paths.get(), i, "&o", &path);
    item.path = path;
    // The property value is a temporary that lives to the end of this statement, long enough for
    // the label to be copied.
    item.label = g_variant_get_string(impl_->property(path, kItem, "Label").get(), nullptr);
    auto attrs = impl_->property(path, kItem, "Attributes");
    for (gsize j = 0; j < g_variant_n_children(attrs.get()); ++j) {
      const gchar *k = nullptr, *v = nullptr;
      g_variant_get_child(attrs.get(), j, "{&s&s}", &k, &v);
      item.attributes[k] = v;
    }
    auto secret = impl_->call(path, kItem, "GetSecret", g_variant_new("(o)", impl_->session.c_str()), "((oayays))");
    auto inner = base::GRefPtr<GVariant>::adopt(g_variant_get_child_value(secret.get(), 0));
    // The secret structure (oayays) holds session, parameters, value and content type, so the
    // bytes are at index 2 and the type at index 3.
    auto value = base::GRefPtr<GVariant>::adopt(g_variant_get_child_value(inner.get(), 2));
    gsize n = 0;
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(value.get(), &n, 1));
    // An empty array comes back as a null pointer with n = 0. Passing the length keeps NUL bytes
    // inside the secret, which a C string would cut off.
    item.secret.assign(bytes ? bytes : "", n);
    const gchar* content_type = nullptr;
    g_variant_get_child(inner.get(), 3, "&s", &content_type);
    item.content_type = content_type;
    items.push_back(std::move(item));
  }
  return items;
}

void SecretServiceProbe::create_item(const Attributes& attributes, const std::string& label,
                                     const std::string& secret_bytes) {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "org.freedesktop.Secret.Item.Label", g_variant_new_string(label.c_str()));
  g_variant_builder_add(&props, "{sv}", "org.freedesktop.Secret.Item.Attributes", attributes_variant(attributes));
  // The secret goes in as a counted byte array, so tests can store NUL bytes and text that is not
  // UTF-8. The empty array is the parameters member, which a plain session does not use.
  GVariant* secret = g_variant_new(
      "(o@ay@ays)", impl_->session.c_str(), g_variant_new_array(G_VARIANT_TYPE_BYTE, nullptr, 0),
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, secret_bytes.data(), secret_bytes.size(), 1), "text/plain");
  // FALSE is the replace flag: an existing item with the same attributes is kept and another is
  // added.
  impl_->call(impl_->default_collection(), kCollection, "CreateItem",
              g_variant_new("(@a{sv}@(oayays)b)", g_variant_builder_end(&props), secret, FALSE), "(oo)");
}

void SecretServiceProbe::delete_items_with(const Attributes& attributes) {
  // items_with has finished and returned its own list before the first Delete, so removing items
  // does not disturb the loop.
  for (const auto& item : items_with(attributes)) impl_->call(item.path, kItem, "Delete", nullptr, "(o)");
}

void SecretServiceProbe::lock_default_collection() {
  const std::string collection = impl_->default_collection();
  // The pointer borrows from the string above, which must live until the call is built. The
  // explicit length 1 makes a closing null entry unnecessary.
  const gchar* objects[] = {collection.c_str()};
  impl_->call(kServicePath, kService, "Lock", g_variant_new("(@ao)", g_variant_new_objv(objects, 1)), "(aoo)");
}

bool SecretServiceProbe::default_collection_locked() {
  return g_variant_get_boolean(impl_->property(impl_->default_collection(), kCollection, "Locked").get());
}

Attributes signin_attributes() {
  return {{"service", "ir.vesko.desktop.signin"}, {"username", "shared"}, {"target", "default"}};
}

std::string run_shell(const std::string& command, int* status) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed");
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = ::pclose(pipe);
  // A shell that ends with exit code 3 gives 3; one that did not exit normally gives -1.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

}  // namespace signin_test
