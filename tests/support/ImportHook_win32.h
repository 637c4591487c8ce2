// Lets a test count the calls that the tool's code, linked statically into
// the test program, makes to a system function: for its lifetime the
// program's import table entry of that function points at a stand-in. So a
// test can tell "the capture slept before it found the host" from a slow
// machine, which no clock can.
#pragma once

#include <windows.h>

#include <cstring>

class ImportHook {
public:
    // Points this program's imports of dll!function at replacement. The
    // hook is inactive (original() null) when the program does not import
    // the function by name.
    ImportHook(const char* dll, const char* function, void* replacement)
    {
        entry_ = findEntry(dll, function);
        if (entry_) {
            original_ = *entry_;
            store(replacement);
        }
    }
    ~ImportHook()
    {
        if (entry_)
            store(original_);
    }
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

    void* original() const { return original_; }

private:
    static void** findEntry(const char* dll, const char* function)
    {
        BYTE* const base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (imports.VirtualAddress == 0)
            return nullptr;
        for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             d->Name != 0; ++d) {
            if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0 || d->OriginalFirstThunk == 0)
                continue;
            auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                    return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
        return nullptr;
    }

    void store(void* value)
    {
        DWORD before = 0;
        VirtualProtect(entry_, sizeof *entry_, PAGE_READWRITE, &before);
        *entry_ = value;
        VirtualProtect(entry_, sizeof *entry_, before, &before);
    }

    void** entry_ = nullptr;
    void* original_ = nullptr;
};
