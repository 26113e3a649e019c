#!/usr/bin/perl
# Packs PNG pictures into one Windows icon file (.ico), each stored as PNG,
# which Windows reads since Vista.
#   make_ico.pl out.ico 16.png 32.png 48.png 256.png
use strict;
use warnings;

my ($out, @pngs) = @ARGV;
die "Aufruf: make_ico.pl <ziel.ico> <bild.png>...\n" unless $out && @pngs;
my @images;
for my $file (@pngs) {
  open(my $in, '<:raw', $file) or die "$file: $!\n";
  local $/;
  my $data = <$in>;
  close $in;
  die "$file: kein PNG\n" unless substr($data, 0, 8) eq "\x89PNG\r\n\x1a\n";
  my ($w, $h) = unpack('NN', substr($data, 16, 8));  # from the IHDR chunk
  die "$file: $w x $h ist zu groß für ein Icon\n" if $w > 256 || $h > 256;
  push @images, [$w, $h, $data];
}
my $offset = 6 + 16 * @images;
my $dir = pack('vvv', 0, 1, scalar @images);
my $body = '';
for my $img (@images) {
  my ($w, $h, $data) = @$img;
  # 256 is written as 0; 32 bits per pixel.
  $dir .= pack('CCCCvvVV', $w % 256, $h % 256, 0, 0, 1, 32, length $data, $offset + length $body);
  $body .= $data;
}
open(my $fh, '>:raw', $out) or die "$out: $!\n";
print $fh $dir, $body;
close $fh or die "$out: $!\n";
