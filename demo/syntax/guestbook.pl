#!/usr/bin/perl
# Don't touch the 表 in this comment: Perl never reads it.
use strict;
my $title = '予定表';
my @words = qw(ソース 能力);
print "$title\n" if $title =~ m/予定表/;
print <<"EOT";
ソフト一覧: @words
EOT
print <<'EOT';
表の生データ
EOT
__END__
表 ソ
