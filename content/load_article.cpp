// Content number to decompressed bytes: resource n + 1000 of type RCDATA,
// or the part of the open book of your own.
#include "content/content.h"

#include "platform/kernel/kernel.h"
#include "state/state.h"

BYTE* UnpackArticle(const BYTE* record, DWORD length, int* code, bool quiet) {
    int reason = 0;
    BYTE* text = quiet ? UnpackRecordQuietly(record, length, &reason)
                       : UnpackRecord(record, length, &reason);
    if (text != nullptr) {
        return text;
    }
    // The record's lengths were checked before: code 2 is the heap's.
    if (reason == ContentNoData) {
        ReportExhaustion();
    }
    if (code != nullptr) {
        *code = reason;
    }
    return nullptr;
}

BYTE* LoadArticle(int n, int* code) {
    if (n < 1) {
        return nullptr;
    }
    if (appState.book != nullptr) {
        return LoadBookPart(appState.book, n, code);
    }
    auto id = static_cast<WORD>(static_cast<unsigned>(n) + ContentResourceBase);
    HRSRC resource = FindResourceW(appState.instance, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (resource == nullptr) {
        if (code != nullptr) {
            *code = ContentNoResource;
        }
        return nullptr;
    }
    DWORD size = SizeofResource(appState.instance, resource);
    const auto* data =
        size == 0 ? nullptr : static_cast<const BYTE*>(LoadResource(appState.instance, resource));
    if (data == nullptr) {
        if (code != nullptr) {
            *code = ContentNoData;
        }
        return nullptr;
    }
    // recordLength must be at least 5; otherwise it is not held against the
    // packed data, which only the resource's size bounds.
    const DWORD recordLength = size >= 2 ? (DWORD{data[0]} << 8) | data[1] : 0;
    if (size < ContainerHeaderSize || recordLength < MinimumRecordLength) {
        if (code != nullptr) {
            *code = ContentBadRecord;
        }
        return nullptr;
    }
    return UnpackArticle(data + ContainerHeaderSize, size - ContainerHeaderSize, code);
}
