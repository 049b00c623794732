// Command targets and their message maps: the same for every backend.

#include "framework/afxwin.h"

// ---------------------------------------------------------------------------
// CCmdTarget

CCmdTarget::~CCmdTarget() = default;

// The base map holds only the terminating entry, with nMessage 0, and has no base map, so the walk
// in FindMessageEntry ends here.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, entries};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks from the most derived map down through pfnGetBaseMap, so a derived class's entry wins over
// a base class's. WM_SYSCOMMAND matches on the message alone, whatever the id and code. Each
// entries array must end with an entry whose nMessage is 0.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nID, UINT nCode) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->nMessage != 0; ++entry)
            if (entry->nMessage == nMessage &&
                (nMessage == WM_SYSCOMMAND || (entry->nID == nID && entry->nCode == nCode)))
                return entry;
    }
    return nullptr;
}

// FALSE when no map has a WM_COMMAND entry for this id and code; otherwise the handler is called
// as a member of this object.
BOOL CCmdTarget::OnCmdMsg(UINT nID, UINT nCode) {
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, nID, nCode);
    if (entry == nullptr) return FALSE;
    (this->*(entry->pfn))();
    return TRUE;
}
