/*
 * Lists Windows COM ports from the serial device map in the registry and finds the device that
 * Windows gave a COM name. ListSerialPorts reads each string value of the key, taking the value's
 * name as the driver's device and its data as the COM name, then sorts by the COM name's number.
 * PortDeviceInstanceId walks every present device, reads PortName from its device key and returns
 * the instance ID of the first that matches.
 */
#include "platform/port_list.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <utility>

#include "platform/win32.h"
#include <cfgmgr32.h>
#include <setupapi.h>

#include "platform/windows_text.h"

namespace trovik {
namespace {

struct RootKey {
    const char* name;
    HKEY key;
};

// "COM2" before "COM10"; names without a number after those with one.
std::pair<std::string, unsigned long> SortKey(const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    if (digits == name.size() || name.size() - digits > 9) return {name, 0};
    return {name.substr(0, digits), std::stoul(name.substr(digits))};
}

}  // namespace

PortListResult ListSerialPorts(const std::string& registryKey) {
    PortListResult result;
    static const RootKey kRoots[] = {{"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
                                     {"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER}};
    const RootKey* root = nullptr;
    // Only the two roots in kRoots are accepted, matched case-sensitively as a prefix; what
    // follows the prefix is the subkey to open.
    for (const RootKey& r : kRoots)
        if (registryKey.starts_with(r.name)) root = &r;
    if (!root) {
        result.error = "the registry key " + registryKey + " is not one of this machine's";
        return result;
    }
    const std::wstring subkey = WideFromUtf8(registryKey.substr(std::string(root->name).size()));
    HKEY key = nullptr;
    const LSTATUS opened = ::RegOpenKeyExW(root->key, subkey.c_str(), 0, KEY_QUERY_VALUE, &key);
    // A key that does not exist gives an empty list that still counts as a success.
    if (opened == ERROR_FILE_NOT_FOUND) {
        result.ok = true;
        return result;
    }
    if (opened != ERROR_SUCCESS) {
        result.error = "the system's list of serial ports (" + registryKey + ") cannot be read: " +
                       WindowsErrorText(static_cast<unsigned long>(opened));
        return result;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        DWORD nameLength = static_cast<DWORD>(std::size(valueName));
        wchar_t data[256] = {};
        DWORD dataBytes = sizeof data - sizeof(wchar_t);  // room for a terminator the registry may not keep
        DWORD type = 0;
        const LSTATUS status = ::RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type,
                                               reinterpret_cast<BYTE*>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS || type != REG_SZ) continue;  // too long to be a port, or not a name
        // The byte count may include a terminator, so trailing nulls and spaces are trimmed, and a
        // value that ends up empty is skipped.
        std::wstring comName(data, dataBytes / sizeof(wchar_t));
        while (!comName.empty() && (comName.back() == L'\0' || std::iswspace(comName.back()))) comName.pop_back();
        if (comName.empty()) continue;
        SerialPortInfo port;
        port.device = Utf8FromWide(std::wstring_view(valueName, nameLength));
        port.comName = Utf8FromWide(comName);
        result.ports.push_back(std::move(port));
    }
    ::RegCloseKey(key);
    std::sort(result.ports.begin(), result.ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
        return SortKey(a.comName) < SortKey(b.comName);
    });
    result.ok = true;
    return result;
}

std::string PortDeviceInstanceId(const std::string& comName) {
    // Every device present, not only those of the Ports class: some
    // adapters' drivers file their ports elsewhere (as modems, say). Each
    // keeps its COM name as PortName in its device key.
    const HDEVINFO devices = ::SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    // A failed device query returns an empty ID, the same as finding no match.
    if (devices == INVALID_HANDLE_VALUE) return {};
    const std::wstring wanted = WideFromUtf8(comName);
    std::string found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // The loop stops at the first device whose PortName matches.
    for (DWORD index = 0; found.empty() && ::SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        if (key == INVALID_HANDLE_VALUE) continue;
        wchar_t name[64] = {};
        DWORD bytes = sizeof name - sizeof(wchar_t);  // room for a terminator the registry may not keep
        DWORD type = 0;
        const LSTATUS status =
            ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes);
        ::RegCloseKey(key);
        // The comparison ignores case, so a PortName of "com3" matches "COM3". A matching device
        // whose ID cannot be read is passed over, and the search goes on.
        if (status != ERROR_SUCCESS || type != REG_SZ || ::lstrcmpiW(name, wanted.c_str()) != 0) continue;
        wchar_t id[MAX_DEVICE_ID_LEN] = {};
        if (::SetupDiGetDeviceInstanceIdW(devices, &device, id, static_cast<DWORD>(std::size(id)), nullptr))
            found = Utf8FromWide(id);
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return found;
}

}  // namespace trovik
