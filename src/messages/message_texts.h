#pragma once

#include <array>

#include "core/message_sink.h"
#include "messages/dialog_buttons.h"

namespace tolv {

// The dialog's own Russian texts (UTF-8): eleven button captions and four titles.
inline constexpr const char* RsWarning = "Предупреждение";
inline constexpr const char* RsError = "Ошибка";
inline constexpr const char* RsInformation = "Информация к сведению";
inline constexpr const char* RsConfirmation = "Подтверждение";

inline constexpr const char* RsYes = "Да";
inline constexpr const char* RsNo = "Нет";
inline constexpr const char* RsContinue = "Продолжить";
inline constexpr const char* RsCancel = "Отменить";
inline constexpr const char* RsAbort = "Прервать";
inline constexpr const char* RsRetry = "Повторить";
inline constexpr const char* RsIgnore = "Игнорировать";
inline constexpr const char* RsAll = "Все";
inline constexpr const char* RsNoToAll = "НЕТ для Всех";
inline constexpr const char* RsYesToAll = "ДА для Всех";
inline constexpr const char* RsHelp = "Помощь";

// Caption of each button, in ordinal order (OK reads "Продолжить").
inline constexpr std::array<const char*, kDialogButtonCount> ButtonCaptionsR = {
    RsYes, RsNo, RsContinue, RsCancel, RsAbort, RsRetry, RsIgnore, RsAll, RsNoToAll, RsYesToAll, RsHelp};

// Title of each kind; Custom (the last) takes the application's title instead, hence null.
inline constexpr std::array<const char*, 5> KindTitles = {RsWarning, RsError, RsInformation, RsConfirmation,
                                                          nullptr};

}  // namespace tolv
