#!/usr/bin/perl
# 一覧を表示する
print "表示\n";
print "ソース: $src\n";
