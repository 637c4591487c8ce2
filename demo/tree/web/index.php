<?php
echo "\•ª‚Å‚·";
echo "—\’è";
