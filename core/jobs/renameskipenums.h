/*
    The answers to rename and skip questions and the options that describe
    a conflict to them.
*/
#ifndef VEXA_RENAMESKIPENUMS_H
#define VEXA_RENAMESKIPENUMS_H

#include <QFlags>
#include <QMetaType>

namespace Vexa {
enum RenameDialog_Result
{
    AnswerCancel = 0,
    AnswerRename = 1,
    AnswerSkip = 2,
    AnswerAutoSkip = 3,
    AnswerOverwrite = 4,
    AnswerOverwriteAll = 5,
    AnswerResume = 6,
    AnswerResumeAll = 7,
    AnswerAutoRename = 8,
    AnswerRetry = 9,
    /// Overwrite this and later destinations older than their source, skip the others.
    AnswerOverwriteWhenOlder = 10,
    /// Replace the characters the destination cannot store in this name.
    AnswerReplace = 11,
    AnswerReplaceAll = 12,
};
using SkipDialog_Result = RenameDialog_Result;

enum RenameDialog_Option
{
    /// The destination exists: show it and offer to overwrite it.
    RenameOptionOverwrite = 0x001,
    /// The source would overwrite itself: only a new name or cancel.
    RenameOptionOverwriteItself = 0x002,
    /// Offer skip; shown only together with RenameOptionMultipleItems.
    RenameOptionSkip = 0x004,
    /// More items follow: offer to apply the answer to all of them.
    RenameOptionMultipleItems = 0x008,
    RenameOptionResume = 0x010,
    RenameOptionNoRename = 0x040,
    /// The destination is a folder (offer to write into it).
    RenameOptionDestIsFolder = 0x080,
    /// Do not compare the contents of the two files.
    RenameOptionNoComparison = 0x100,
};
Q_DECLARE_FLAGS(RenameDialog_Options, RenameDialog_Option)

enum SkipDialog_Option
{
    /// More items follow: offer skip and skip all.
    SkipOptionMultipleItems = 0x08,
    /// Offer to replace characters the destination cannot store (for all too, with SkipOptionMultipleItems).
    SkipOptionReplaceInvalidChars = 0x10,
    SkipOptionHideRetry = 0x20,
};
Q_DECLARE_FLAGS(SkipDialog_Options, SkipDialog_Option)
} // namespace Vexa

Q_DECLARE_OPERATORS_FOR_FLAGS(Vexa::RenameDialog_Options)
Q_DECLARE_OPERATORS_FOR_FLAGS(Vexa::SkipDialog_Options)
Q_DECLARE_METATYPE(Vexa::RenameDialog_Result)

#endif
