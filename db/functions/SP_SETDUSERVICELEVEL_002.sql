-- Sets the service level of a despatch unit and of its order from the
-- service-level bands of the order's courier: the band from the region named
-- by SERVICELEVEL_FROM_REGION to the region of the order's postal code whose
-- weight range holds the unit's weight and whose cube holds its box; else the
-- lowest service level of an open-ended band to that region; else the
-- setting DEFAULT_SERVICELEVEL. Nothing is changed when no level is found.
CREATE OR REPLACE FUNCTION SP_SETDUSERVICELEVEL_002(ihuid integer)
RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
    vfromregion   varchar;
    vdefault      varchar;
    vlines        integer;
    vcodes        integer;
    vorderid      integer;
    vcourierid    integer;
    vpostalcode   varchar;
    vweight       double precision;
    vcube         double precision;
    vdestregion   integer;
    vservicelevel integer;
BEGIN
    IF upper(coalesce((SELECT k.KEY_VALUE FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'CALCULATE_DU_SERVICELEVEL'), '')) = 'FALSE' THEN
        RETURN;
    END IF;
    vfromregion := upper(trim(coalesce((SELECT k.KEY_VALUE FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'SERVICELEVEL_FROM_REGION'), '')));
    IF vfromregion IN ('0', '') THEN
        RETURN;
    END IF;

    SELECT count(*), count(DISTINCT nullif(trim(o.DESTPOSTALCODE), ''))
      INTO vlines, vcodes
      FROM HULINE l
      JOIN ORDERLINE ol ON ol.ORDERLINEID = l.ORDERLINEID
      JOIN ORDERHEADER o ON o.ORDERID = ol.ORDERID
     WHERE l.HUID = ihuid;
    IF vlines > 0 THEN
        IF vcodes = 0 THEN
            RAISE EXCEPTION 'No postal codes found in courier locations for DU.';
        ELSIF vcodes > 1 THEN
            RAISE EXCEPTION 'Multiple postal codes found in courier locations for DU.';
        END IF;
        SELECT o.ORDERID, o.COURIERID, trim(o.DESTPOSTALCODE)
          INTO vorderid, vcourierid, vpostalcode
          FROM HULINE l
          JOIN ORDERLINE ol ON ol.ORDERLINEID = l.ORDERLINEID
          JOIN ORDERHEADER o ON o.ORDERID = ol.ORDERID
         WHERE l.HUID = ihuid AND nullif(trim(o.DESTPOSTALCODE), '') IS NOT NULL
         ORDER BY o.ORDERID
         LIMIT 1;
    END IF;

    SELECT h.HUWEIGHT, d.DIMCUBE
      INTO vweight, vcube
      FROM HUHEADER h
      LEFT JOIN DIMENSIONS d ON d.DIMENSIONID = h.DIMENSIONID
     WHERE h.HUID = ihuid;

    IF vorderid IS NOT NULL THEN
        SELECT cl.COURIERREGIONID
          INTO vdestregion
          FROM COURIERLOCATIONS cl
         WHERE cl.COURIERID = vcourierid AND trim(cl.POSTALCODE) = vpostalcode
         ORDER BY cl.COURIERLOCATIONID
         LIMIT 1;
    END IF;

    IF vdestregion IS NOT NULL THEN
        SELECT s.SERVICELEVELID
          INTO vservicelevel
          FROM COURIER_REGION_SERVICELEVELS s
          JOIN COURIERREGIONS r ON r.COURIERREGIONID = s.REGIONID
         WHERE r.COURIERID = vcourierid AND upper(trim(r.REGIONNAME)) = vfromregion
           AND s.TOREGIONID = vdestregion AND s.SERVICELEVELID IS NOT NULL
           AND vweight BETWEEN s.MINWEIGHT AND s.MAXWEIGHT
           AND vcube <= s.CUBE
         ORDER BY s.SERVICELEVELID
         LIMIT 1;
        IF vservicelevel IS NULL THEN
            SELECT min(s.SERVICELEVELID)
              INTO vservicelevel
              FROM COURIER_REGION_SERVICELEVELS s
              JOIN COURIERREGIONS r ON r.COURIERREGIONID = s.REGIONID
             WHERE r.COURIERID = vcourierid AND upper(trim(r.REGIONNAME)) = vfromregion
               AND s.TOREGIONID = vdestregion
               AND (s.MINWEIGHT IS NULL OR s.MAXWEIGHT IS NULL OR s.CUBE IS NULL);
        END IF;
    END IF;

    IF vservicelevel IS NULL THEN
        vdefault := trim(coalesce((SELECT k.KEY_VALUE FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'DEFAULT_SERVICELEVEL'), ''));
        IF vdefault ~ '^-?[0-9]+$' THEN
            vservicelevel := vdefault::integer;
        END IF;
    END IF;
    IF vservicelevel IS NULL THEN
        RETURN;
    END IF;

    UPDATE HUHEADER SET SERVICELEVELID = vservicelevel WHERE HUID = ihuid;
    IF vorderid IS NOT NULL THEN
        UPDATE ORDERHEADER SET SERVICELEVELID = vservicelevel WHERE ORDERID = vorderid;
    END IF;
END
$$;
