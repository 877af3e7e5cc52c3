#pragma once

#include <string_view>

// The version banner and the change history, oldest release first: lines separated by CR LF,
// the last one a single space. It holds no '%'.
inline constexpr std::string_view kVersionText =
    " --- Quorvel  ver1.1.6 --- \r\n"
    " Copyright (C) 2003 The Quorvel Authors \r\n"
    " \r\n"
    " ------------ 更新履歴 ------------ \r\n"
    " 2003.09.09  ver1.1.0 \r\n"
    "        起動時のサイズを大きくする \r\n"
    " 2003.10.20  ver1.1.1 \r\n"
    "        ライン数の表示がずれていたのを修正 \r\n"
    "        内部処理を一部見直し \r\n"
    " 2003.10.20  ver1.1.2 \r\n"
    "        設定ファイルがなかった場合にデフォルト設定を書き込むよう修正 \r\n"
    "        ファイルオープンした場合、カレントディレクトリが移動してしまうことの修正 \r\n"
    " 2003.10.29  ver1.1.3 \r\n"
    "        画面位置、画面サイズを記憶するよう変更 \r\n"
    "        ログ内容クリア機能を追加 \r\n"
    "        プログラムのビルド手順を整理 \r\n"
    " 2003.11.05  ver1.1.4 \r\n"
    "        最前面設定機能を追加 \r\n"
    " 2003.12.18  ver1.1.5 \r\n"
    "        大量のログをtail中に、マウスクリック等しても固まらないように変更 \r\n"
    "        設定内容が保存されない場合があるバグを修正 \r\n"
    "        設定ダイアログの処理を一部見直し \r\n"
    " 2003.12.24  ver1.1.6 \r\n"
    "        メニューの表示を日本語に変更 \r\n"
    " ";
