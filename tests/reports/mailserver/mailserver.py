#!/usr/bin/env python3
"""A mail server on a loopback port for the e-mail tests, built on aiosmtpd.

It writes the port it listens on to --port-file once it accepts connections, keeps every
accepted message in --spool (N.eml with the bytes as received, N.json with the envelope) and
can play the faults a real server shows: a refused recipient, a temporary or permanent refusal
at the end of the data, a dropped connection, a server that never answers the final dot.
"""
import argparse
import asyncio
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("rejeita@"):
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        if self.args.fault == "drop-at-rcpt":
            server.transport.close()
            return "421 4.3.0 closing"
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        fault = self.args.fault
        if fault == "data-451":
            return "451 4.7.1 Greylisted, please try again later"
        if fault == "data-554":
            return "554 5.7.1 Message rejected as spam"
        if fault == "never-confirm":
            await asyncio.sleep(3600)
        self.count += 1
        base = os.path.join(self.args.spool, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w", encoding="utf-8") as f:
            json.dump({"mail_from": envelope.mail_from, "mail_options": envelope.mail_options,
                       "rcpt_tos": envelope.rcpt_tos, "login": getattr(session, "login", None)}, f,
                      ensure_ascii=False)
        return "250 2.0.0 Ok: queued as %d" % self.count


def authenticator(expected):
    def check(server, session, envelope, mechanism, auth_data):
        if isinstance(auth_data, LoginPassword):
            login = auth_data.login.decode("utf-8")
            if (login, auth_data.password.decode("utf-8")) == expected:
                session.login = login
                return AuthResult(success=True)
        return AuthResult(success=False, handled=False)
    return check


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--spool", required=True)
    parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--size", type=int, default=33554432)
    parser.add_argument("--smtputf8", action="store_true")
    parser.add_argument("--fault", default="none",
                        choices=["none", "data-451", "data-554", "drop-at-rcpt", "never-confirm"])
    args = parser.parse_args()

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    handler = Handler(args)
    options = dict(data_size_limit=args.size, enable_SMTPUTF8=args.smtputf8, decode_data=False,
                   hostname="correio.teste", ident="correio de teste")
    if args.tls == "starttls":
        options["tls_context"] = context
    if args.user:
        options.update(authenticator=authenticator((args.user, args.password)), auth_required=True,
                       auth_require_tls=args.tls != "none")

    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(handler, **options), "127.0.0.1", 0,
                                      ssl=context if args.tls == "implicit" else None)
    port = server.sockets[0].getsockname()[1]
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.replace(args.port_file + ".tmp", args.port_file)
    async with server:
        await server.serve_forever()


def subject_lines(header_block):
    lines, inside = [], False
    for line in header_block.split(b"\r\n"):
        if line.startswith(b"Subject:"):
            inside = True
        elif not line.startswith((b" ", b"\t")):
            inside = False
        if inside:
            lines.append(line.decode("ascii", "replace"))
    return lines


def inspect(path):
    """Prints what a mail reader makes of a received message, as JSON."""
    import email
    import hashlib
    from email import policy
    with open(path, "rb") as f:
        raw = f.read()
    message = email.message_from_bytes(raw, policy=policy.default)
    header_block = raw.split(b"\r\n\r\n", 1)[0]
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        parts.append({"type": part.get_content_type(), "charset": part.get_content_charset(),
                      "filename": part.get_filename(), "md5": hashlib.md5(payload).hexdigest(),
                      "text": payload.decode(part.get_content_charset() or "latin-1", "replace")
                      if part.get_content_maintype() == "text" else None})
    print(json.dumps({
        "subject": str(message["Subject"]), "from": str(message["From"]), "to": str(message["To"]),
        "message_id": str(message["Message-ID"]) if message["Message-ID"] else "",
        "defects": [type(d).__name__ for d in message.defects],
        "longest_line": max(len(line) for line in raw.split(b"\r\n")),
        "longest_header_line": max(len(line) for line in header_block.split(b"\r\n")),
        "subject_lines": subject_lines(header_block),
        "parts": parts}, ensure_ascii=False))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "inspect":
        inspect(sys.argv[2])
        sys.exit(0)
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
