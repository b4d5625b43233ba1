#include "pipeline/Password.h"

#include <sodium.h>

#include <mutex>
#include <vector>

#include "engine/runtime/Settings.h"
#include "pipeline/PipelineText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kTagBytes = crypto_secretbox_MACBYTES;
static_assert(kKeyBytes == 32 && kNonceBytes == 24 && kTagBytes == 16);

std::function<bool(std::string&)>& KeyCreator() {
    static std::function<bool(std::string&)> creator;
    return creator;
}

bool SodiumReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Decodes hex (either case) into exactly `size` bytes.
bool HexToBytes(std::string_view hex, unsigned char* out, std::size_t size) {
    if (hex.size() != size * 2)
        return false;
    std::size_t written = 0;
    return sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &written, nullptr) == 0 &&
           written == size;
}

std::string BytesToHex(const unsigned char* bytes, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// The 32-byte key from its hex form; false for anything else.
class Key {
public:
    Key() = default;
    ~Key() { sodium_memzero(m_bytes, sizeof m_bytes); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    bool Load(std::string_view hex) { return HexToBytes(hex, m_bytes, kKeyBytes); }
    const unsigned char* Bytes() const { return m_bytes; }

private:
    unsigned char m_bytes[kKeyBytes] = {};
};

// The whole PWD value as ODBC reads it: from after "PWD=" to the next ";",
// or through the closing "}" when the value is braced. Wider than the
// GetAttribute value so that no part of a password with a point or a blank
// in it is left in clear.
bool FindPasswordItem(std::string_view connect, std::size_t& start, std::size_t& length) {
    std::size_t attrLength = 0;
    if (!FindAttribute(connect, "PWD", start, attrLength))
        return false;
    std::size_t end;
    if (start < connect.size() && connect[start] == '{') {
        // Inside braces "}}" stands for one "}"; a single "}" closes.
        end = connect.size();
        for (std::size_t i = start + 1; i < connect.size(); ++i) {
            if (connect[i] != '}')
                continue;
            if (i + 1 < connect.size() && connect[i + 1] == '}') {
                ++i;
                continue;
            }
            end = i + 1;
            break;
        }
    } else {
        end = connect.find(';', start);
        if (end == std::string_view::npos)
            end = connect.size();
    }
    length = end - start;
    return true;
}

// The protected value found by GetAttribute, when there is one.
bool FindProtectedValue(std::string_view connect, std::size_t& start, std::size_t& length) {
    if (!FindAttribute(connect, "PWD", start, length))
        return false;
    return IsProtectedPassword(connect.substr(start, length));
}

bool Decrypt(std::string_view value, std::string& password) {
    if (!SodiumReady() || !IsProtectedPassword(value))
        return false;
    Key key;
    if (!key.Load(AppSettings().PasswordKey))
        return false;

    const std::string_view hex = value.substr(kProtectedPasswordPrefix.size());
    std::vector<unsigned char> raw(hex.size() / 2);
    if (!HexToBytes(hex, raw.data(), raw.size()))
        return false;
    const unsigned char* nonce = raw.data();
    const unsigned char* box = raw.data() + kNonceBytes;
    const std::size_t boxSize = raw.size() - kNonceBytes;

    std::string plain(boxSize - kTagBytes, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, boxSize,
                                   nonce, key.Bytes()) != 0) {
        return false;
    }
    password = std::move(plain);
    return true;
}

bool ObtainKey(Key& key, std::string& error) {
    std::string hex = AppSettings().PasswordKey;
    if (hex.empty()) {
        auto& creator = KeyCreator();
        if (!creator || !creator(hex) || hex.empty()) {
            error = LoadString(kTextNoPasswordKey);
            return false;
        }
        if (key.Load(hex))
            AppSettings().PasswordKey = hex;
    }
    if (!key.Load(hex)) {
        error = LoadString(kTextBadPasswordKey);
        return false;
    }
    return true;
}

}  // namespace

void SetPasswordKeyCreator(std::function<bool(std::string& key)> creator) {
    KeyCreator() = std::move(creator);
}

std::string CreatePasswordKey() {
    if (!SodiumReady())
        return {};
    unsigned char bytes[kKeyBytes];
    randombytes_buf(bytes, sizeof bytes);
    std::string hex = BytesToHex(bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return hex;
}

bool IsProtectedPassword(std::string_view value) {
    if (value.substr(0, kProtectedPasswordPrefix.size()) != kProtectedPasswordPrefix) {
        return false;
    }
    const std::string_view hex = value.substr(kProtectedPasswordPrefix.size());
    if (hex.size() < 2 * (kNonceBytes + kTagBytes) || hex.size() % 2 != 0)
        return false;
    for (char c : hex) {
        if (!IsLowerHex(c))
            return false;
    }
    return true;
}

bool ProtectConnectString(const std::string& plain, std::string& stored, std::string& error) {
    std::size_t start = 0;
    std::size_t length = 0;
    if (!FindPasswordItem(plain, start, length) || length == 0 ||
        IsProtectedPassword(std::string_view(plain).substr(start, length))) {
        stored = plain;
        return true;
    }
    if (!SodiumReady()) {
        error = LoadString(kTextCryptoFailure);
        return false;
    }
    Key key;
    if (!ObtainKey(key, error))
        return false;

    const std::string_view password = std::string_view(plain).substr(start, length);
    std::vector<unsigned char> raw(kNonceBytes + kTagBytes + password.size());
    unsigned char* nonce = raw.data();
    randombytes_buf(nonce, kNonceBytes);
    if (crypto_secretbox_easy(raw.data() + kNonceBytes,
                              reinterpret_cast<const unsigned char*>(password.data()),
                              password.size(), nonce, key.Bytes()) != 0) {
        error = LoadString(kTextCryptoFailure);
        return false;
    }
    stored = plain.substr(0, start);
    stored += kProtectedPasswordPrefix;
    stored += BytesToHex(raw.data(), raw.size());
    stored += plain.substr(start + length);
    return true;
}

bool RevealConnectString(const std::string& stored, std::string& plain) {
    std::size_t start = 0;
    std::size_t length = 0;
    if (!FindProtectedValue(stored, start, length)) {
        plain = stored;
        return true;
    }
    std::string password;
    if (!Decrypt(std::string_view(stored).substr(start, length), password)) {
        plain = stored;
        return false;
    }
    std::string result = stored.substr(0, start);
    result += password;
    result += stored.substr(start + length);
    plain = std::move(result);
    sodium_memzero(password.data(), password.size());
    return true;
}

bool HasUndecryptablePassword(const std::string& connect) {
    std::size_t start = 0;
    std::size_t length = 0;
    if (!FindProtectedValue(connect, start, length))
        return false;
    std::string password;
    const bool decrypted = Decrypt(std::string_view(connect).substr(start, length), password);
    sodium_memzero(password.data(), password.size());
    return !decrypted;
}

std::string PasswordNotDecryptableText() {
    return LoadString(kTextPasswordUndecryptable);
}

std::string MaskPassword(const std::string& connect) {
    std::size_t start = 0;
    std::size_t length = 0;
    if (!FindPasswordItem(connect, start, length))
        return connect;
    return connect.substr(0, start) + "***" + connect.substr(start + length);
}

}  // namespace vesmar
