#!/usr/bin/env python3
"""Signs Setup.exe with Authenticode (SHA-256) through osslsigncode, for the build's dist step.

usage: sign.py --in IMAGE --out SIGNED (--pkcs12 FILE | --cert PEM --key PEM)
               [--password-file FILE | --password-env NAME] [--timestamp-url URL]

The key's password reaches osslsigncode on its standard input, never on a command line, and
nothing printed here holds it. SIGNED is written whole or not at all.
"""

import argparse
import os
import shutil
import subprocess
import sys
from pathlib import Path

# The description a signature shows beside the publisher: the product header's, as every other name.
PRODUCT_H = Path(__file__).resolve().parents[1] / "product" / "Product.h"


def description():
    for line in PRODUCT_H.read_text(encoding="utf-8").splitlines():
        if line.startswith("#define PRODUCT_NAME "):
            return line.split('"')[1]
    sys.exit(f"sign.py: no PRODUCT_NAME in {PRODUCT_H}")


def password(args):
    if args.password_file:
        text = Path(args.password_file).read_text(encoding="utf-8")
        return text.splitlines()[0] if text else ""
    if args.password_env:
        if args.password_env not in os.environ:
            sys.exit(f"sign.py: the environment variable {args.password_env} that should hold the key's password is not set")
        return os.environ[args.password_env]
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--in", dest="image", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--pkcs12")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--password-file")
    ap.add_argument("--password-env")
    ap.add_argument("--timestamp-url")
    args = ap.parse_args()
    if bool(args.pkcs12) == bool(args.cert) or bool(args.cert) != bool(args.key):
        sys.exit("sign.py: give either --pkcs12, or --cert and --key")
    if args.password_file and args.password_env:
        sys.exit("sign.py: give the password through a file or the environment, not both")

    command = ["osslsigncode", "sign", "-h", "sha256", "-n", description()]
    command += ["-pkcs12", args.pkcs12] if args.pkcs12 else ["-certs", args.cert, "-key", args.key]
    secret = password(args)
    if secret is not None:
        command += ["-readpass", "-"]
    if args.timestamp_url:
        command += ["-ts", args.timestamp_url]
    out = Path(args.out)
    partial = out.with_name(out.name + ".signing")
    partial.unlink(missing_ok=True)
    command += ["-in", args.image, "-out", str(partial)]
    done = subprocess.run(command, input=(secret or "") + "\n", text=True, capture_output=True)
    if done.returncode != 0:
        partial.unlink(missing_ok=True)
        sys.stderr.write(done.stdout + done.stderr)
        sys.exit(f"sign.py: osslsigncode could not sign {args.image} (exit {done.returncode})")
    shutil.copymode(args.image, partial)
    os.replace(partial, out)
    print(f"signed {out}" + ("" if args.timestamp_url else " (no time stamp)"))


if __name__ == "__main__":
    main()
