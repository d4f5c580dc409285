#!/usr/bin/env python3
"""Signing Setup.exe at the dist step, on a throw-away certificate authority made here with openssl.

usage: signing.py --build BUILD_DIR --source SOURCE_DIR prepare | TEST
  prepare   makes the CA and a code-signing certificate under BUILD_DIR/security/signing, and a
            build of the source there signed at its dist step (PKCS#12, the password in the
            environment); the tests then use that build's dist folder
  TEST      one of the tests below, each on its own display and copy of the Wine prefix

Under Wine 8, crypt32 takes the machine's trusted roots from the prefix's registry
(HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\<SHA-1>, which
CertAddEncodedCertificateToStore on the "Root" system store writes), and the chain engine trusts a
root found there. Its WinVerifyTrust checks the image's digest but returns success over a chain to an
untrusted root or with no root at all, so verify_trust.exe also requires the signer's chain to be
free of errors, as WinVerifyTrust on Windows does.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "e2e"))
import pe  # noqa: E402
from harness import StepFailed, windows_path  # noqa: E402
from unattended import expect, main, registry, step  # noqa: E402
from undo import entry_folder, install, list_uninstall, uninstall_copies  # noqa: E402

TESTS = {}
test = registry(TESTS)

PASSWORD = "throw-away pass 7$ \u00f1"  # blanks, a shell's sigil and a letter beyond ASCII
PASSWORD_ENV = "SETUP_TEST_SIGN_PASSWORD"
ROOT_STORE = "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates"


def work(build):
    return Path(build).resolve() / "security" / "signing"


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def make_certificates(folder):
    """A self-signed CA, and a code-signing certificate it issued whose key has a password."""
    folder.mkdir(parents=True)
    (folder / "password").write_text(PASSWORD + "\n", encoding="utf-8")
    (folder / "password-out").write_text(PASSWORD + "\n", encoding="utf-8")  # openssl reads one file once
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
            "-days", "7", "-subj", "/CN=Throw-away Test Root",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            cwd=folder)
    openssl("x509", "-in", "ca.crt", "-outform", "DER", "-out", "ca.der", cwd=folder)
    openssl("req", "-newkey", "rsa:2048", "-keyout", "sign.key", "-passout", "file:password",
            "-out", "sign.csr", "-subj", "/CN=Throw-away Test Publisher", cwd=folder)
    (folder / "extensions").write_text("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                       "extendedKeyUsage=codeSigning\n")
    openssl("x509", "-req", "-in", "sign.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", "7", "-extfile", "extensions", "-out", "sign.crt", cwd=folder)
    openssl("pkcs12", "-export", "-inkey", "sign.key", "-in", "sign.crt", "-certfile", "ca.crt",
            "-passin", "file:password", "-passout", "file:password-out", "-out", "sign.p12", cwd=folder)


def prepare(build, source):
    """The certificates, then a build signed at its dist step, checked to hold the password nowhere."""
    folder = work(build)
    shutil.rmtree(folder, ignore_errors=True)
    certs = folder / "certs"
    make_certificates(certs)
    out = folder / "build"
    env = dict(os.environ, **{PASSWORD_ENV: PASSWORD})
    configure = subprocess.run(
        ["cmake", "-S", str(source), "-B", str(out), "-G", "Ninja",
         f"-DCMAKE_TOOLCHAIN_FILE={Path(source) / 'cmake' / 'mingw-w64-x86_64.cmake'}",
         "-DCMAKE_BUILD_TYPE=MinSizeRel", "-DSETUP_TESTS=OFF", "-DSETUP_BENCH=OFF",
         f"-DSETUP_SIGN_PKCS12={certs / 'sign.p12'}", f"-DSETUP_SIGN_PASSWORD_ENV={PASSWORD_ENV}"],
        env=env, capture_output=True, text=True)
    said = configure.stdout + configure.stderr
    if configure.returncode:
        raise StepFailed(f"configure failed:\n{said}")
    signed = []
    for _ in range(2):  # the second build has nothing to do: it must not sign again
        built = subprocess.run(["cmake", "--build", str(out), "-j", "3", "--target", "dist", "--", "-v"],
                               env=env, capture_output=True, text=True)
        said += built.stdout + built.stderr
        if built.returncode:
            raise StepFailed(f"the signed build failed:\n{built.stdout}{built.stderr}")
        signed.append((out / "dist" / "Setup.exe").read_bytes())
    expect("the dist's Setup.exe after a build with nothing to do", signed[1], signed[0])
    step("the signature taken off gives back the linked image, byte for byte")
    unsigned = folder / "signature-removed.exe"
    subprocess.run(["osslsigncode", "remove-signature", "-in", str(out / "dist" / "Setup.exe"), "-out", str(unsigned)],
                   check=True, capture_output=True)
    if unsigned.read_bytes() != (out / "app" / "Setup.exe").read_bytes():
        raise StepFailed("the signed Setup.exe without its signature is not the image the build linked")
    step("the password is in no command, log or file of the build")
    for name, text in [("the build's output, every command shown", said)] + [
            (str(p), p.read_text(errors="replace")) for p in (out / "build.ninja", out / "CMakeCache.txt")]:
        if PASSWORD in text:
            raise StepFailed(f"{name} holds the key's password")
    if f"signed {out / 'dist' / 'Setup.exe'}" not in said:
        raise StepFailed(f"the dist step did not sign:\n{said}")


def signed_dist(s):
    return work(s.build) / "build" / "dist"


def certs(s):
    return work(s.build) / "certs"


def ossl_verify(s, image, ca=True):
    """osslsigncode's verdict on the image, against the throw-away CA or the system's CAs alone."""
    args = ["osslsigncode", "verify", "-in", str(image)] + (["-CAfile", str(certs(s) / "ca.crt")] if ca else [])
    done = subprocess.run(args, capture_output=True, text=True)
    return done.returncode == 0


def wine_verify(s, image):
    """WinVerifyTrust's verdict in the session's prefix, with the signer's chain to a trusted root."""
    done = subprocess.run(["wine", str(s.build / "security" / "verify_trust.exe"), "verify", windows_path(image)],
                          env=s.env, capture_output=True, text=True, timeout=120)
    step(f"{Path(image).name}: " + " ".join(done.stdout.split()))
    return done.returncode == 0


def trust_ca(s):
    """The throw-away CA among the prefix's trusted roots, through crypt32's own store."""
    done = subprocess.run(["wine", str(s.build / "security" / "verify_trust.exe"), "add-root",
                           windows_path(certs(s) / "ca.der")], env=s.env, capture_output=True, text=True, timeout=120)
    if done.returncode:
        raise StepFailed(f"the CA could not be added to the trusted roots: {done.stdout}")
    thumbprint = subprocess.run(["openssl", "x509", "-in", str(certs(s) / "ca.crt"), "-noout", "-fingerprint",
                                 "-sha1"], capture_output=True, text=True, check=True).stdout
    thumbprint = re.sub(r"[^0-9A-F]", "", thumbprint.split("=", 1)[1].upper())
    listed = subprocess.run(["wine", "reg", "query", ROOT_STORE], env=s.env, capture_output=True, text=True,
                            timeout=120).stdout
    if thumbprint not in listed.upper():
        raise StepFailed(f"the CA is not in the registry's Root store {ROOT_STORE}")


def one_byte_off(image, into):
    """A copy of the image with one byte of its code changed."""
    data = bytearray(Path(image).read_bytes())
    text = next(section for section in pe.PeFile(image).sections if section[0] == ".text")
    data[text[3] + text[4] // 2] ^= 0x01
    into.write_bytes(bytes(data))
    return into


@test("verify", launch=False)
def verify(s):
    """The dist's signed Setup.exe verifies against the CA with osslsigncode, and under Wine once the CA is
    a trusted root (not before); one byte changed fails both; the unsigned build never verifies."""
    image = signed_dist(s) / "Setup.exe"
    expect("osslsigncode verify against the CA", ossl_verify(s, image), True)
    expect("osslsigncode verify against the system's CAs alone", ossl_verify(s, image, ca=False), False)
    expect("WinVerifyTrust before the CA is trusted", wine_verify(s, image), False)
    trust_ca(s)
    expect("WinVerifyTrust with the CA trusted", wine_verify(s, image), True)
    changed = one_byte_off(image, s.work / "changed.exe")
    expect("osslsigncode verify of the changed image", ossl_verify(s, changed), False)
    expect("WinVerifyTrust of the changed image", wine_verify(s, changed), False)
    unsigned = s.build / "dist" / "Setup.exe"
    expect("osslsigncode verify of the unsigned build", ossl_verify(s, unsigned), False)
    expect("WinVerifyTrust of the unsigned build", wine_verify(s, unsigned), False)


@test("pem-and-password-file", launch=False)
def pem_and_password_file(s):
    """A PEM certificate and key, the password in a file: signed and verified. A wrong password signs
    nothing, leaves no file and is not printed."""
    sign = [sys.executable, str(Path(s.source_dir) / "scripts" / "sign.py"), "--in", str(s.build / "dist" / "Setup.exe"),
            "--cert", str(certs(s) / "sign.crt"), "--key", str(certs(s) / "sign.key")]
    out = s.work / "Setup.exe"
    done = subprocess.run(sign + ["--password-file", str(certs(s) / "password"), "--out", str(out)],
                          capture_output=True, text=True)
    if done.returncode:
        raise StepFailed(f"sign.py failed: {done.stdout}{done.stderr}")
    expect("osslsigncode verify against the CA", ossl_verify(s, out), True)
    trust_ca(s)
    expect("WinVerifyTrust with the CA trusted", wine_verify(s, out), True)

    wrong = s.work / "wrong-password"
    wrong.write_text("not the password\n", encoding="utf-8")
    refused = s.work / "refused.exe"
    done = subprocess.run(sign + ["--password-file", str(wrong), "--out", str(refused)], capture_output=True, text=True)
    expect("sign.py with a wrong password fails", done.returncode != 0, True)
    expect("files left by the refused signing", sorted(p.name for p in s.work.glob("refused*")), [])
    if "not the password" in done.stdout + done.stderr:
        raise StepFailed("sign.py printed the password it was given")


@test("copies-stay-signed", launch=False)
def copies_stay_signed(s):
    """Installed from the signed dist, the entry's Setup.exe in the store still verifies; uninstalled from
    the list, the copy in %TEMP% that ran the uninstall does too."""
    trust_ca(s)
    s.dist = signed_dist(s)
    install(s)
    s.check_pack_installed()
    entry = entry_folder(s, s.route) / "Setup.exe"
    expect("the entry's copy", entry.read_bytes(), (s.dist / "Setup.exe").read_bytes())
    expect("osslsigncode verify of the entry's copy", ossl_verify(s, entry), True)
    expect("WinVerifyTrust of the entry's copy", wine_verify(s, entry), True)
    list_uninstall(s, code=0)
    copies = uninstall_copies(s)  # the hand-off's own folders, each holding its Setup.exe
    if len(copies) != 1 or not (copies[0] / "Setup.exe").is_file():
        raise StepFailed(f"%TEMP% holds {[p.name for p in copies]}, wanted the uninstall's one folder with its copy")
    copy = copies[0] / "Setup.exe"
    expect("the hand-off copy", copy.read_bytes(), (s.dist / "Setup.exe").read_bytes())
    expect("osslsigncode verify of the hand-off copy", ossl_verify(s, copy), True)
    expect("WinVerifyTrust of the hand-off copy", wine_verify(s, copy), True)


if __name__ == "__main__":
    if "prepare" in sys.argv[1:]:
        ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
        ap.add_argument("--build", required=True)
        ap.add_argument("--source", required=True)
        ap.add_argument("what", choices=["prepare"])
        args = ap.parse_args()
        try:
            prepare(args.build, args.source)
        except (StepFailed, subprocess.CalledProcessError) as e:
            print(f"FAILED prepare: {e}", file=sys.stderr)
            sys.exit(1)
        print("prepared the throw-away CA and the signed build")
        sys.exit(0)
    sys.exit(main(TESTS, __doc__, "signing"))
