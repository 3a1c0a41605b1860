#!/usr/bin/perl
# Lexmora demo tokenizer: writes the tokens of a German text one per line.
#   perl tokenize.pl [-a ABBREVIATIONS] [FILE]
# Punctuation is split from words; abbreviations listed in the -a file, numbers, dates
# ("15.12.2026") and ordinals ("3.") stay whole; lines like <p> pass as one token.
# A text that is well-formed UTF-8 is read as UTF-8, a character being a lead byte with
# its continuation bytes; any other text is ANSI (Windows-1252), one byte a character.
# Tokens keep the text's bytes; a UTF-8 byte-order mark is written first, as read.
use strict;
use warnings;

my %abbreviation;
my @files;
while (@ARGV) {
  my $arg = shift @ARGV;
  if ($arg eq '-a') {
    my $list = shift @ARGV;
    die "tokenize.pl: -a needs a file\n" unless defined $list;
    open(my $in, '<:raw', $list) or die "tokenize.pl: can't open $list: $!\n";
    while (my $line = <$in>) {
      $line =~ s/[\r\n]+$//;
      $abbreviation{$line} = 1 if length $line;
    }
    close $in;
  } elsif ($arg =~ /^-[efiz]$/) {
    # language switches of other tokenizers: accepted, German is all this one knows
  } else {
    push @files, $arg;
  }
}

my $in = \*STDIN;
if (@files) {
  open($in, '<:raw', $files[0]) or die "tokenize.pl: can't open $files[0]: $!\n";
}
binmode $in;
binmode STDOUT;
local $/;
my $text = <$in> // '';
if ($text =~ s/^\xEF\xBB\xBF//) {
  print "\xEF\xBB\xBF";
}

# Well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above
# U+10FFFF), one character at a time; tokenize.cpp checks with the same table.
my $utf8char = qr/[\x00-\x7F]|[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]
  |[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]
  |\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2}/x;
1 while $text =~ /\G(?:[\x00-\x7F]++|$utf8char)/gc;
my $utf8 = (pos($text) // 0) == length $text;

# Quotes, brackets and dashes („ … ‚ ‘ ’ “ ” – — « » and ASCII ones). In UTF-8 each
# begins with ASCII or a lead byte, so it matches whole characters only; reading a UTF-8
# text as ANSI would split a dash or a guillemet in two, as their last bytes are ANSI
# quotes.
my $punct = $utf8
  ? qr/["'()\[\]{}<>,;:!?.\/]|\xE2\x80[\x93\x94\x98\x99\x9A\x9C\x9D\x9E\xA6]|\xC2[\xAB\xBB]/
  : qr/[\x82\x84\x85\x91-\x94\x96\x97\xAB\xBB"'()\[\]{}<>,;:!?.\/]/;

for my $chunk (split /\s+/, $text) {
  next unless length $chunk;
  if ($chunk =~ /^<[^>]*>$/) {
    print "$chunk\n";
    next;
  }
  my @tail;
  while (length $chunk) {
    last if $abbreviation{$chunk};
    last if $chunk =~ /^\d+(?:[.,]\d+)*\.?$/;  # 3,5 - 15.12.2026 - 3.
    if ($chunk =~ /^($punct)(.+)$/s) {
      print "$1\n";
      $chunk = $2;
    } elsif ($chunk =~ /^(.+?)(\.\.\.|$punct)$/s) {
      unshift @tail, $2;
      $chunk = $1;
    } else {
      last;
    }
  }
  print "$chunk\n" if length $chunk;
  print "$_\n" for @tail;
}
