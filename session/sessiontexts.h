#pragma once

#include <QString>

// The words of the session: the notes that say a write landed, why a write the session
// refuses does not happen, and what it asks first. The operations below keep their own.
namespace sessiontexts {

// ---- Notes: what a write that succeeded wrote ----
inline const QString slotWritten = QStringLiteral("已写入自建武将%1的属性");
inline const QString nameWritten = QStringLiteral("已写入自建武将%1的名字");
inline const QString swapStarted = QStringLiteral("\n正在更换服装：模型 %1 换成服装 %2");
inline const QString costumeBackupStarted = QStringLiteral("正在备份服装文件：游戏的模型文件复制到修改器的文件夹 1 和 2");
inline const QString weaponWritten = QStringLiteral("已把武器代码 %1 写入模型文件（偏移 0x84）：\n%2");
// Added to the note of the run's first write to a save.
inline const QString saveKept = QStringLiteral("\n写入前的存档已备份到：%1\n（可用“存档备份…”按钮查看和还原）");
inline const QString copyRestored = QStringLiteral("已用备份 %1 还原存档");
inline const QString saveKeptBeforeRestore = QStringLiteral("\n还原前的存档已备份到：%1");

// ---- Refusals ----
inline const QString missingSave = QStringLiteral("存档文件不存在！");
inline const QString unreadSlot = QStringLiteral("自建武将%1还没有从存档中读出（读取时存档文件无法读取或太短），%2。"
                                                 "请重新选择自建武将%1，读出它现在的数值后再修改。");
inline const QString slotOfOtherSave = QStringLiteral("窗口上的自建武将%1是从另一个存档文件读出的，不是存档路径框现在的文件，%2。"
                                                      "请再选择一次自建武将%1（或在存档路径框中按回车），读出这个存档里的武将后再修改。");
inline const QString saveReplacedSinceRead = QStringLiteral("读出自建武将%1之后，存档文件被换成了另一个文件（游戏重新存档了？），%2。"
                                                            "请再选择一次自建武将%1（或在存档路径框中按回车），读出现在的存档后再修改。");
inline const QString noOfficerShown = QStringLiteral("自建武将%1没有读出，窗口上没有显示武将，%2。");
inline const QString noModelFiles = QStringLiteral("%1 超出范围，没有对应的模型文件，%2。");
// A restore of a kept copy that failed: the save is as it was.
inline const QString copyNotOfThisSave = QStringLiteral("无法读取备份文件 %1（不是当前存档的备份），存档没有改动。");
inline const QString copyUnusable = QStringLiteral("备份文件 %1 不能还原（%2），存档没有改动。");
inline const QString copyUnreadable = QStringLiteral("无法读取备份文件 %1，存档没有改动。");
inline const QString saveUnwritable = QStringLiteral("无法写入存档文件 %1，存档没有改动。");
inline const QString saveUnwritableBecause = QStringLiteral("无法写入存档文件 %1（%2），存档没有改动。");

// What did not happen, the end of a refusal (those of the model files are costume::texts).
inline const QString commitNotWritten = QStringLiteral("这次修改没有写入");
inline const QString commitNorSwap = QStringLiteral("这次修改没有写入，服装也没有更换");
inline const QString nameNotWritten = QStringLiteral("名字没有写入");
inline const QString backupNotStarted = QStringLiteral("没有开始备份");
inline const QString weaponNotFixed = QStringLiteral("武器位置没有修正");

// ---- Questions ----
inline const QString nameQuestionTitle = QStringLiteral("修改名字");
inline const QString characterWithoutCode = QStringLiteral("第%1个字“%2”%3。");
inline const QString writeNameAnyway = QStringLiteral("仍然修改名字吗？");
// The editor is closed while a run copies: what is left, and what each answer does.
inline const QString endDuringCopyTitle = QStringLiteral("复制服装文件");
inline const QString endDuringCopy = QStringLiteral("%1还没有完成：已复制 %2 / %3 个文件。\n\n"
                                                    "选“否”继续复制，完成后修改器自动退出。\n"
                                                    "选“是”停止复制并退出：正在复制的文件保持原样，但%4不完整。\n\n要停止复制吗？");
inline const QString backupLeftIncomplete = QStringLiteral("备份");
inline const QString swapLeftIncomplete = QStringLiteral("服装的更换");

// ---- Officer cards ----
inline const QString cardExported = QStringLiteral("已把自建武将%1导出为武将卡：%2");
inline const QString cardLacks = QStringLiteral("\n卡里没有%1");
inline const QString noSlotChosen = QStringLiteral("请先选择一个自建武将。");
inline const QString valueNotExported = QStringLiteral("自建武将%1的%2是 %3，超出了范围，无法导出为武将卡。请先改好它。");
inline const QString cardRefused = QStringLiteral("%1\n%2\n没有改动任何内容。");
inline const QString cardTaken = QStringLiteral("已把武将卡“%1”的武将放进自建武将%2的选择条和名字框，还没有写入存档：\n"
                                               "点击“确认修改”写入属性，点击“修改名字”写入名字。");
inline const QString nameCharacterMissing = QStringLiteral("名字的第%1个字“%2”（代码 %3）不在汉字列表 mingzi.txt 里，名字框里显示不出它；"
                                                         "点击“修改名字”时仍会写入卡里的代码。");
inline const QString cardPicturesQuestion = QStringLiteral("这张武将卡带着%1的小头像和背景图片（见下）。\n"
                                                          "要把它们导入游戏的图片文件吗？导入前会保存游戏原来的图片，以后可以用“还原”放回。");
inline const QString cardImportTitle = QStringLiteral("导入武将卡");
inline const QString cardQuestionTitle = QStringLiteral("导入武将卡的图片");

} // namespace sessiontexts
