// Names and descriptions for screen readers, set through the accessibility
// annotations every screen reader consults. Windows would name an edit box
// or a list after the static text just before it in the dialog's order,
// which is wrong for the second profile's controls (they come last and
// share the first profile's labels).

#include "framework/framework_win32.h"

#include <initguid.h>

#include <oleacc.h>

#include <iterator>

namespace afx {
namespace {

// One annotation service for the process, made on the window's thread.
IAccPropServices* Annotations() {
    static IAccPropServices* services = [] {
        IAccPropServices* made = nullptr;
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(com) && com != RPC_E_CHANGED_MODE) return made;
        if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                      reinterpret_cast<void**>(&made))))
            made = nullptr;
        return made;
    }();
    return services;
}

}  // namespace

bool SetAccessibleName(HWND control, const std::wstring& name) {
    IAccPropServices* services = Annotations();
    return services != nullptr &&
           SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                                              name.c_str()));
}

bool SetAccessibleDescription(HWND control, const std::wstring& description) {
    IAccPropServices* services = Annotations();
    return services != nullptr &&
           SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                              PROPID_ACC_DESCRIPTION, description.c_str()));
}

void ClearAccessibleName(HWND control) {
    if (IAccPropServices* services = Annotations()) {
        MSAAPROPID props[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
        services->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props,
                                 static_cast<int>(std::size(props)));
    }
}

}  // namespace afx
