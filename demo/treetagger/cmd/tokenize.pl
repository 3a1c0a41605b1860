#!/usr/bin/perl
# Lexmora demo tokenizer: writes the tokens of a German text one per line.
#   perl tokenize.pl [-a ABBREVIATIONS] [FILE]
# Punctuation is split from words; abbreviations listed in the -a file, numbers, dates
# ("15.12.2026") and ordinals ("3.") stay whole; lines like <p> pass as one token.
# Works on bytes, so ANSI and UTF-8 texts both pass unchanged; a UTF-8 byte-order mark
# is written first, so the tagged list keeps the text's encoding.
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

# Quotes, brackets and dashes in Windows-1252 and in UTF-8.
my $utf8punct = qr/\xE2\x80[\x93\x94\x98\x99\x9A\x9C\x9D\x9E\xA6]|\xC2[\xAB\xBB]/;
my $punct = qr/$utf8punct|[\x84\x85\x91-\x94\x96\x97\xAB\xBB"'()\[\]{}<>,;:!?.\/]/;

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
