#!/bin/sh
# Don't touch the 表 in this comment: the shell never reads it.
name='ソース'
echo "予定表: $name"
echo 表示
cat <<EOF2
能力 $name
EOF2
cat <<'EOF2'
表の生データ
EOF2
